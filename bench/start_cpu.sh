#!/usr/bin/env bash
# Processor time of a start, from the start to 3 s after it (then SIGTERM), children such as
# the player's questions included: Orvane asking a player it has not met before (a fresh
# per-user folder each round), Orvane with the player's answers kept from an earlier run, and
# a minimal Qt Widgets window, alternating, under one virtual X server. The player is the one
# on PATH, in a home of its own.
set -euo pipefail
build=$1
rounds=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/orv" "$build/liborvane.so" "$work/"
cp -r "$build/lang" "$work/lang"
mkdir -p "$work/home/.mplayer"
printf '# Write your default config options here!\n\n\n' >"$work/home/.mplayer/config"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$work/run"
# User and system seconds of a command ended after 3 s, its waited-for children included.
cpu() { /usr/bin/time -f "%U %S" timeout -s TERM 3 "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }'; }
USERPROFILE="$work/known" cpu "$work/orv" >/dev/null  # the answers are kept from now on
for i in $(seq "$rounds"); do
  echo "new $(USERPROFILE="$work/new$i" cpu "$work/orv")"
  echo "known $(USERPROFILE="$work/known" cpu "$work/orv")"
  echo "minimal $(cpu "$build/bench/minimal_window")"
done | awk '
  function median(a, count,   i, j, t) {
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((count + 1) / 2)]
  }
  $1 == "new" { n[++nc] = $2 }
  $1 == "known" { k[++kc] = $2 }
  $1 == "minimal" { m[++mc] = $2 }
  END {
    tn = median(n, nc); tk = median(k, kc); tm = median(m, mc)
    printf "processor time of a start, 3 s: orv with the player known %.3f s, minimal Qt window %.3f s (ratio %.2fx)\n", tk, tm, tk / tm
    printf "orv asking a player it has not met %.3f s (ratio %.2fx)\n", tn, tn / tm
  }'
