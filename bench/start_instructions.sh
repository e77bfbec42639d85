#!/usr/bin/env bash
# Instructions of a start, counted by callgrind, the orderly close on SIGTERM included: Orvane
# with the player's answers kept from an earlier run, beside the window with the main window's
# kinds of controls and no logic (bench/startup.sh), under one virtual X server. Unlike the
# processor time of bench/start_cpu.sh, the count does not depend on the machine's load.
# Each program gets SECONDS (default 20) to start under valgrind before SIGTERM.
set -euo pipefail
build=$1
seconds=${2:-20}
source "$(dirname "$0")/program_home.sh"
export USERPROFILE="$work/known"
"$build/bench/map_timer" "$work/orv" >/dev/null  # the player's answers are kept from now on
# The instructions callgrind counted in the program's own process.
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>"$work/log" &
  local pid=$!
  sleep "$seconds"
  kill -TERM "$pid"
  wait "$pid" || true
  awk '/Collected :/ { print $NF }' "$work/log"
}
orv=$(count "$work/orv")
widgets=$(count "$build/bench/minimal_window" --widgets)
awk -v o="$orv" -v w="$widgets" 'BEGIN {
  printf "instructions of a start to its close: orv %.1f M; window with the same kinds of controls and no logic %.1f M (ratio %.2fx)\n", o / 1e6, w / 1e6, o / w
}'
