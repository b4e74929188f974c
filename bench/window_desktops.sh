#!/bin/bash
# The window benchmarks on every desktop they are measured on: an Xvfb, and a
# headless sway at output scales 1 and 2; then the real program's default
# replay on each.
# Usage: window_desktops.sh BENCH_BINARY PROGRAM_BINARY
set -euo pipefail
bench=$1
program=$2
here=$(dirname "$0")
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"
for desktop in "xvfb 1" "sway 1" "sway 2"; do
  # shellcheck disable=SC2086
  start_desktop $desktop
  echo "== window benchmarks on $desktop"
  "$bench" --benchmark_filter='Present|DrawingInTheWindow'
  end_desktop
done
for desktop in "xvfb 1" "sway 1" "sway 2"; do
  # shellcheck disable=SC2086
  "$here/replay_cpu_share.sh" "$program" $desktop
done
