#!/bin/bash
# The share of a core that the default replay takes in a window under Xvfb:
# the real program, Enter to skip to the replay, then 5 s of its CPU time.
set -euo pipefail
binary=$(realpath "${1:-build/ringsweep}")
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

folder=$(mktemp -d /tmp/ringsweep-window-share-XXXXXX)
xvfb_pid="" pid=""
# Only the program this script started, written by its own shell before exec.
is_program() { [ -n "$1" ] && [ "$1" -gt 0 ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = ringsweep ]; }
finish() {
  if is_program "$pid"; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$folder/display")
script -qfc "echo \$\$ > '$folder/pid'; exec '$binary'" /dev/null >/dev/null 2>&1 &
sleep 1.5
pid=$(cat "$folder/pid")
is_program "$pid" || { echo "the program did not start" >&2; exit 1; }
window=$(xdotool search --name '^ringsweep$' | head -1)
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
  is_program "$pid" || break
done
