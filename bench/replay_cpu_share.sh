#!/bin/bash
# The share of a core that the default replay takes in a window: the real
# program on a desktop of this script's own (an Xvfb, or a headless sway at
# SCALE), Enter to skip to the replay, then 5 s of its CPU time.
# Usage: replay_cpu_share.sh [BINARY [xvfb | sway SCALE]]
set -euo pipefail
binary=$(realpath "${1:-build/ringsweep}")
here=$(dirname "$0")
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"

folder=$(mktemp -d /tmp/ringsweep-window-share-XXXXXX)
pid=""
# Only the program this script started, written by its own shell before exec.
is_program() { [ -n "$1" ] && [ "$1" -gt 0 ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = ringsweep ]; }
finish() {
  if is_program "$pid"; then kill "$pid" 2>/dev/null || true; fi
  end_desktop
  rm -rf "$folder" "$desktop_dir"
}
trap finish EXIT

start_desktop "${2:-xvfb}" "${3:-1}"
# script gives the program a terminal of its own, so the window's keys count.
script -qfc "echo \$\$ > '$folder/pid'; exec '$binary'" /dev/null >/dev/null 2>&1 &
sleep 1.5
pid=$(cat "$folder/pid")
is_program "$pid" || { echo "the program did not start" >&2; exit 1; }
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
  is_program "$pid" || break
done
