#!/usr/bin/env bash
# Start-up time to the mapped main window, and resident memory 3 s after start: Orvane
# against a minimal Qt Widgets window, alternating, under one virtual X server.
set -euo pipefail
build=$1
rounds=${2:-9}
program=$(mktemp -d)
trap 'rm -rf "$program"' EXIT
cp "$build/orv" "$program/orv"
cp -r "$build/lang" "$program/lang"
export USERPROFILE="$program/profile"
for i in $(seq "$rounds"); do
  echo "orv $("$build/bench/map_timer" "$program/orv")"
  echo "minimal $("$build/bench/map_timer" "$build/bench/minimal_window")"
  echo "text $("$build/bench/map_timer" "$build/bench/minimal_window" --text)"
done | awk '
  function median(a, count,   i, j, t) {
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((count + 1) / 2)]
  }
  $1 == "orv" { ot[++o] = $2; or[o] = $3 }
  $1 == "minimal" { mt[++m] = $2; mr[m] = $3 }
  $1 == "text" { tt[++t] = $2; tr[t] = $3 }
  END {
    to = median(ot, o); tm = median(mt, m); ro = median(or, o); rm = median(mr, m)
    tt_ = median(tt, t); tr_ = median(tr, t)
    printf "start to mapped window: orv %.1f ms, minimal Qt window %.1f ms (ratio %.2fx), with one text %.1f ms (ratio %.2fx)\n", to, tm, to / tm, tt_, to / tt_
    printf "resident memory at 3 s: orv %d kB, minimal Qt window %d kB (ratio %.2fx), with one text %d kB (ratio %.2fx)\n", ro, rm, ro / rm, tr_, ro / tr_
  }'
