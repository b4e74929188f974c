#!/bin/bash
# The window benchmarks on every desktop they are measured on: an Xvfb, and a
# headless sway at output scales 1 and 2, and the drawing on a 3840 x 2160
# Xvfb; then the real program's default replay on each, on that Xvfb in a
# window covering it and fullscreen on a 3840 x 2160 sway; and the time to
# the first page on the Xvfb and on sway.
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
# The drawing and the replay in a window covering a 3840 x 2160 screen.
SCREEN=3840x2160 start_desktop xvfb 1
echo "== the drawing in a 3840x2160 window on xvfb"
"$bench" --benchmark_filter='DrawingInTheWindow/3840'
end_desktop
for desktop in "xvfb 1" "sway 1" "sway 2"; do
  # shellcheck disable=SC2086
  "$here/replay_cpu_share.sh" "$program" $desktop
done
SCREEN=3840x2160 "$here/replay_cpu_share.sh" "$program" xvfb
SCREEN=3840x2160 "$here/replay_cpu_share.sh" "$program" sway 1
for desktop in "xvfb 1" "sway 1"; do
  # shellcheck disable=SC2086
  "$here/first_page_time.sh" "$program" $desktop
done
