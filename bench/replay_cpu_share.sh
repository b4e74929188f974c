#!/bin/bash
# The share of a core that the default replay takes in a window: the real
# program on a desktop of this script's own (an Xvfb, or a headless sway at
# SCALE), Enter to skip to the replay, then 5 s of its CPU time.
# Usage: replay_cpu_share.sh [BINARY [xvfb | sway SCALE]]
set -euo pipefail
binary=${1:-build/ringsweep}
here=$(dirname "$0")
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"
start_desktop "${2:-xvfb}" "${3:-1}"

# script gives the program a terminal of its own, so the window's keys count;
# the program is script's only child.
script -qfc "$binary" /dev/null >/dev/null 2>&1 &
script_pid=$!
sleep 1.5
pid=$(pgrep -P "$script_pid" | head -1)
[ -n "$pid" ] && [ "$pid" -gt 0 ] || { echo "the program did not start" >&2; exit 1; }
press Return
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 5
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v on="${2:-xvfb} ${3:-}" \
  'BEGIN { printf "default replay in a 960x720 window on %s: %.1f%% of a core\n", on, 100 * t / hz / 5 }'
for _ in $(seq 20); do
  press Escape
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || break
done
kill "$pid" 2>/dev/null || true
wait "$script_pid" 2>/dev/null || true
