#!/usr/bin/env bash
# Processor time of the whole program while it plays a clip of SECONDS (default 60; SIZE,
# default 320x240, at 25 frames a second in MPEG-4 and a tone, made here) with Debian's
# mplayer, against the player's own: the window's thread, the reader and all else of
# Orvane's process from the moment the player is started to its end, beside the player's
# whole run. The player shows its picture on the current X display ("x11"), or none
# ("null"). No sound device either way. ROUNDS runs (default 3); medians. Beside each round,
# the reference: a bare Qt window with the main window's controls whose bar repaints a
# handle's stretch five times a second, as the strip's position slider does, for as long
# (bench/minimal_window --repaint), from a second after its start.
# Usage: play_cpu.sh BUILD [SECONDS [x11|null [ROUNDS [SIZE]]]]
# Figures come from /proc in clock ticks (1/100 s): over a minute's clip that is fine
# enough for a share of a few per cent.
set -euo pipefail
build=$1
seconds=${2:-60}
video=${3:-x11}
rounds=${4:-3}
size=${5:-320x240}
source "$(dirname "$0")/program_home.sh"
clip="$work/a clip.avi"
ffmpeg -loglevel error -nostdin -y -f lavfi -i "testsrc=size=$size:rate=25:duration=$seconds" \
       -f lavfi -i "sine=frequency=440:duration=$seconds:sample_rate=44100" \
       -c:v mpeg4 -q:v 4 -c:a pcm_s16le -ac 2 "$clip"
printf '[Main]\r\nParameters=-vo %s -ao null\r\nPlaylist=0\r\n' "$video" >"$work/orv.ini"
ticks=$(getconf CLK_TCK)
# utime stime cutime cstime of process $1.
times_of() { local s; s=$(cat "/proc/$1/stat") && s=${s##*) } && set -- $s && echo "${12} ${13} ${14} ${15}"; }
# The player playing for process $1: its child under control (not a question to the player).
player_of() {
  local c
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    if { tr '\0' '\n' <"/proc/$c/cmdline"; } 2>/dev/null | grep -qx -- -slave; then
      echo "$c"
      return
    fi
  done
}
for round in $(seq "$rounds"); do
  "$work/orv" "$clip" -start >/dev/null 2>&1 &
  orv=$!
  player=""
  for _ in $(seq 600); do player=$(player_of "$orv"); [ -n "$player" ] && break; sleep 0.05; done
  [ -n "$player" ] || { echo "no player started" >&2; kill "$orv"; exit 1; }
  read -r u0 s0 cu0 cs0 < <(times_of "$orv")
  while [ -d "/proc/$player" ]; do sleep 0.1; done
  read -r u1 s1 cu1 cs1 < <(times_of "$orv")
  kill -TERM "$orv"
  wait "$orv" || true
  "$build/bench/minimal_window" --repaint $(( seconds + 2 )) >/dev/null 2>&1 &
  reference=$!
  sleep 1
  read -r r0 q0 _ _ < <(times_of "$reference")
  sleep "$seconds"
  read -r r1 q1 _ _ < <(times_of "$reference")
  wait "$reference" || true
  echo "$(( u1 + s1 - u0 - s0 )) $(( cu1 + cs1 - cu0 - cs0 )) $(( r1 + q1 - r0 - q0 ))"
done | awk -v ticks="$ticks" -v seconds="$seconds" -v video="$video" -v size="$size" '
  function median(a, count,   i, j, t) {
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((count + 1) / 2)]
  }
  { f[++n] = $1 / ticks; p[n] = $2 / ticks; share[n] = $2 > 0 ? $1 / $2 : 0; r[n] = $3 / ticks; rshare[n] = $2 > 0 ? $3 / $2 : 0 }
  END {
    printf "playing %d s of %s (picture: %s), median of %d: Orvane %.2f s of processor time, the player %.2f s (Orvane %.1f%% of the player'"'"'s); a bare window repainting as often %.2f s (%.1f%% of the player'"'"'s)\n", seconds, size, video, n, median(f, n), median(p, n), 100 * median(share, n), median(r, n), 100 * median(rshare, n)
  }'
