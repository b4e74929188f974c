#!/bin/bash
# The share of a core that the default replay takes in a window under Xvfb:
# the real program, Enter to skip to the replay, then 5 s of its CPU time.
set -euo pipefail
binary=${1:-build/ringsweep}
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
until [ -s "$work/display" ]; do
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY
# script gives the program a terminal of its own, so the window's keys count;
# the program is script's only child.
script -qfc "$binary" /dev/null >/dev/null 2>&1 &
script_pid=$!
sleep 1.5
pid=$(pgrep -P "$script_pid" | head -1)
[ -n "$pid" ] && [ "$pid" -gt 0 ] || { echo "the program did not start" >&2; exit 1; }
window=$(xdotool search --pid "$pid" --name '^ringsweep$' | head -1)
xdotool windowfocus --sync "$window" key Return
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 5
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" \
  'BEGIN { printf "default replay in a 960x720 window: %.1f%% of a core\n", 100 * t / hz / 5 }'
for _ in $(seq 20); do
  xdotool key --window "$window" Escape 2>/dev/null || true
  xdotool windowfocus "$window" key Escape 2>/dev/null || true
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || break
done
kill "$pid" 2>/dev/null || true
wait "$script_pid" 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
