#!/usr/bin/env bash
# Ticks and unticks a file type in the file types dialog's backend while another program (the
# desktop's own way: read mimeapps.list, write a new copy, rename it over) makes 1,000 edits of
# the same file, and counts the edits of the other program that were lost. Repeats RUNS times
# (default 3) and prints each run's count; the goal is 0 lost in every run.
set -euo pipefail
build=${1:-"$(dirname "$0")/../build"}
runs=${RUNS:-3}
export ORV_RACE_EDITS=${ORV_RACE_EDITS:-1000}
for ((run = 1; run <= runs; run++)); do
  "$build/tests/settings/settings_desktop_tests" \
    --gtest_filter='*AnotherProgramsEditsBetweenOursAreKept' 2>&1 |
    grep -E 'cycles beside|FAILED|PASSED'
done
