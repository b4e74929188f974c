#!/bin/bash
# How long the real program takes from its start to its first page on view,
# in a 960 x 720 window on a desktop of this script's own (an Xvfb, or a
# headless sway at SCALE): the median of RUNS runs (10 unless said), each
# ended with Enter and Escape. The window counts as on view once the display server
# shows it: on X11 once it is mapped (SDL maps it just before the first
# page), on Wayland once the compositor has its first buffer (the first
# page itself), so X11's figure is if anything the earlier one.
# Usage: first_page_time.sh [BINARY [xvfb | sway SCALE]]
set -euo pipefail
binary=$(realpath "${1:-build/ringsweep}")
here=$(dirname "$0")
# shellcheck source=bench/desktop.sh
. "$here/desktop.sh"

folder=$(mktemp -d /tmp/ringsweep-first-page-XXXXXX)
pid=""
# Only the program this script started, written by its own shell before exec.
is_program() { [ -n "$1" ] && [ "$1" -gt 0 ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = ringsweep ]; }
finish() {
  if is_program "$pid"; then kill "$pid" 2>/dev/null || true; fi
  end_desktop
  rm -rf "$folder" "$desktop_dir"
}
trap finish EXIT

on_view() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    swaymsg -t get_tree 2>/dev/null | grep -q '"name": "ringsweep"'
  else
    xdotool search --onlyvisible --name '^ringsweep$' >/dev/null 2>&1
  fi
}

start_desktop "${2:-xvfb}" "${3:-1}"
times=()
for _ in $(seq "${RUNS:-10}"); do
  rm -f "$folder/pid"
  started=$(date +%s%N)
  # script gives the program a terminal of its own, as a person's run has.
  script -qfc "echo \$\$ > '$folder/pid'; exec '$binary'" /dev/null >/dev/null 2>&1 &
  until on_view; do sleep 0.002; done
  shown=$(date +%s%N)
  times+=($(((shown - started) / 1000000)))
  pid=$(cat "$folder/pid" 2>/dev/null || true)
  # Enter for the replay, where Escape ends the run.
  press Return
  for _ in $(seq 50); do
    is_program "$pid" || break
    press Escape
    sleep 0.1
  done
  is_program "$pid" && { echo "Escape did not end the run" >&2; exit 1; }
  while on_view; do sleep 0.01; done
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
echo "first page on ${2:-xvfb} ${3:-}: median $median ms (runs: $sorted)"
