#!/bin/bash
# The share of a core that the default replay takes in a window, and the
# program's resident memory: the real program on a desktop of this script's
# own (an Xvfb, or a headless sway at SCALE), Enter to skip to the replay,
# then 5 s of its CPU time.
# Usage: replay_cpu_share.sh [BINARY [xvfb | sway SCALE]]
# With SCREEN=WIDTHxHEIGHT the screen has that size and the window covers all
# of it (on the Xvfb moved and sized to it, as a fullscreen window would be;
# on sway the output is given that mode and the window made fullscreen), and
# the drawing runs to its end, so that the replay shows six different pages.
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
if [ -n "${SCREEN:-}" ] && [ "${2:-xvfb}" = sway ]; then
  swaymsg output HEADLESS-1 mode "$SCREEN" >/dev/null
fi
# script gives the program a terminal of its own, so the window's keys count.
script -qfc "echo \$\$ > '$folder/pid'; exec '$binary'" /dev/null >/dev/null 2>&1 &
# The program is there once its shell has written the pid and made way for
# it; on a loaded machine that can take a while, so wait for it, up to 30 s.
for _ in $(seq 600); do
  [ -s "$folder/pid" ] && is_program "$(cat "$folder/pid")" && break
  sleep 0.05
done
pid=$(cat "$folder/pid" 2>/dev/null || true)
is_program "$pid" || { echo "the program did not start within 30 s" >&2; exit 1; }
size="960x720"
if [ -n "${SCREEN:-}" ]; then
  size=$SCREEN
  if [ "${2:-xvfb}" = sway ]; then
    # The window is there once sway has it in its tree.
    for _ in $(seq 600); do
      swaymsg -t get_tree 2>/dev/null | grep -q '"name": "ringsweep' && break
      sleep 0.05
    done
    swaymsg '[title="^ringsweep"] fullscreen enable' >/dev/null
  else
    window=
    for _ in $(seq 600); do
      window=$(xdotool search --name '^ringsweep$' 2>/dev/null | head -1 || true)
      [ -n "$window" ] && break
      sleep 0.05
    done
    xdotool windowmove "$window" 0 0 windowsize "$window" "${SCREEN%x*}" "${SCREEN#*x}"
  fi
  sleep 20
else
  press Return
  sleep 1
fi
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 5
after=$(ticks)
hz=$(getconf CLK_TCK)
resident=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
objects=$(grep -o '/[^ ]*\.so[^ /]*$' "/proc/$pid/maps" | sort -u | wc -l)
awk -v t=$((after - before)) -v hz="$hz" -v on="${2:-xvfb} ${3:-}" -v size="$size" \
  -v kb="$resident" -v objects="$objects" 'BEGIN {
  printf "default replay in a %s window on %s: %.1f%% of a core, at most %.1f MB resident, " \
         "%d shared objects mapped\n", size, on, 100 * t / hz / 5, kb / 1024, objects }'
for _ in $(seq 20); do
  press Escape
  sleep 0.2
  is_program "$pid" || break
done
