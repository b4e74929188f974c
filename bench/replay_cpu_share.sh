#!/bin/bash
# The share of a core that the default replay takes in a window under Xvfb:
# the real program, Enter to skip to the replay, then 5 s of its CPU time.
set -euo pipefail
binary=${1:-build/ringsweep}
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
read -r number <&3
export DISPLAY=:$number
script -qfc "$binary" /dev/null >/dev/null 2>&1 &
sleep 1.5
window=$(xdotool search --name '^ringsweep$' | head -1)
xdotool windowfocus --sync "$window" key Return
sleep 1
pid=$(pgrep -n -x ringsweep)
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
pkill -P $$ Xvfb 2>/dev/null || true
