#!/usr/bin/env bash
# Start-up time to the mapped main window, and resident memory 3 s after start: Orvane
# against a minimal Qt Widgets window (empty, with one text, and with the main window's kinds
# of controls), alternating, under one virtual X server; and Orvane
# with a 100,000-row playlist.mpl (half the rows with subtitles) beside it.
set -euo pipefail
build=$1
rounds=${2:-9}
program=$(mktemp -d)
trap 'rm -rf "$program"' EXIT
cp "$build/orv" "$build/liborvane.so" "$program/"
cp -r "$build/lang" "$program/lang"
export USERPROFILE="$program/profile"
# The same program, beside a long default playlist (saved again at each exit).
mkdir "$program/listed"
cp "$build/orv" "$build/liborvane.so" "$program/listed/"
cp -r "$build/lang" "$program/listed/lang"
awk 'BEGIN {
  printf "[Settings]\r\nVersion=ORV 0.1\r\n\r\n[Media files]\r\n"
  for (i = 0; i < 100000; i++) printf "%d=/home/anna/Filmek/Sorozat %d/resz.avi\r\n", i, i
  printf "\r\n[Subtitles]\r\n"
  for (i = 0; i < 100000; i += 2) printf "%d=/home/anna/Filmek/Sorozat %d/resz.srt\r\n", i, i
  printf "\r\n"
}' >"$program/listed/playlist.mpl"
for i in $(seq "$rounds"); do
  echo "orv $("$build/bench/map_timer" "$program/orv")"
  echo "minimal $("$build/bench/map_timer" "$build/bench/minimal_window")"
  echo "text $("$build/bench/map_timer" "$build/bench/minimal_window" --text)"
  echo "widgets $("$build/bench/map_timer" "$build/bench/minimal_window" --widgets)"
  echo "listed $("$build/bench/map_timer" "$program/listed/orv")"
done | awk '
  function median(a, count,   i, j, t) {
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((count + 1) / 2)]
  }
  $1 == "orv" { ot[++o] = $2; or[o] = $3 }
  $1 == "minimal" { mt[++m] = $2; mr[m] = $3 }
  $1 == "text" { tt[++t] = $2; tr[t] = $3 }
  $1 == "widgets" { wt[++w] = $2; wr[w] = $3 }
  $1 == "listed" { lt[++l] = $2 }
  END {
    to = median(ot, o); tm = median(mt, m); ro = median(or, o); rm = median(mr, m)
    tt_ = median(tt, t); tr_ = median(tr, t)
    printf "start to mapped window: orv %.1f ms, minimal Qt window %.1f ms (ratio %.2fx), with one text %.1f ms (ratio %.2fx)\n", to, tm, to / tm, tt_, to / tt_
    tw = median(wt, w)
    printf "against a window with the same kinds of controls and no logic: %.1f ms (ratio %.2fx)\n", tw, to / tw
    tl = median(lt, l)
    printf "with a 100,000-row playlist.mpl: orv %.1f ms to the mapped window (%.2fx orv without it)\n", tl, tl / to
    printf "resident memory at 3 s: orv %d kB, minimal Qt window %d kB (ratio %.2fx), with one text %d kB (ratio %.2fx)\n", ro, rm, ro / rm, tr_, ro / tr_
    rw = median(wr, w)
    printf "against the window with the same kinds of controls and no logic: %d kB (ratio %.2fx)\n", rw, ro / rw
  }'
