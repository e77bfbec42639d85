#!/usr/bin/env bash
# Processor time of a start, from the start to 3 s after it (then SIGKILL: an orderly end,
# which saves the settings, is no part of a start, and the reference windows have nothing to
# save), children such as the player's questions included: Orvane asking a player it has not met before (a fresh
# per-user folder each round), Orvane with the player's answers kept from an earlier run, and
# the reference windows of bench/startup.sh (empty, and with the main window's kinds of
# controls and no logic), alternating, under one virtual X server. The player is the one on
# PATH, in a home of its own.
set -euo pipefail
build=$1
rounds=${2:-9}
source "$(dirname "$0")/program_home.sh"
# The seconds of processor time of a command killed after 3 s (the third figure of map_timer).
cpu() { "$build/bench/map_timer" --kill "$@" | awk '{ print $3 }'; }
# The answers are kept from now on; this start ends the orderly way.
USERPROFILE="$work/known" "$build/bench/map_timer" "$work/orv" >/dev/null
for i in $(seq "$rounds"); do
  echo "new $(USERPROFILE="$work/new$i" cpu "$work/orv")"
  echo "known $(USERPROFILE="$work/known" cpu "$work/orv")"
  echo "minimal $(cpu "$build/bench/minimal_window")"
  echo "widgets $(cpu "$build/bench/minimal_window" --widgets)"
done | awk '
  function median(a, count,   i, j, t) {
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((count + 1) / 2)]
  }
  $1 == "new" { n[++nc] = $2 }
  $1 == "known" { k[++kc] = $2 }
  $1 == "minimal" { m[++mc] = $2 }
  $1 == "widgets" { w[++wc] = $2 }
  END {
    tn = median(n, nc); tk = median(k, kc); tm = median(m, mc); tw = median(w, wc)
    printf "processor time of a start, 3 s: orv with the player known %.3f s; window with the same kinds of controls and no logic %.3f s (ratio %.2fx), minimal Qt window %.3f s (ratio %.2fx)\n", tk, tw, tk / tw, tm, tk / tm
    printf "orv asking a player it has not met %.3f s (ratio %.2fx, %.2fx)\n", tn, tn / tw, tn / tm
  }'
