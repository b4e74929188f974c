#!/bin/bash
# The share of a core that the replay takes in a terminal, measured on the
# real program: in a tmux pane of its own at 80 x 24, 200 x 62 and 318 x 81
# (braille; the Linux console's half blocks and coloured spaces at 200 x 62),
# and, where they are installed, in xterm (braille, and sixel graphics as a
# VT340) and in kitty under an X server of its own. 10 s of the program's CPU
# time once the replay runs; for xterm and kitty their own share too.
set -euo pipefail
binary=$(realpath "${1:-build/ringsweep}")
hz=$(getconf CLK_TCK)
socket=""
runs=0
folder=$(mktemp -d)
xvfb="" terminal=""

cleanup() {
  [ -n "$socket" ] && tmux -L "$socket" kill-server 2>/dev/null || true
  for pid in $terminal $xvfb; do
    [ "$pid" -gt 0 ] 2>/dev/null && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$folder"
}
trap cleanup EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The CPU share of each pid over `seconds`, printed after `label`.
share() {
  local seconds=$1 label=$2
  shift 2
  local -a before=()
  for pid in "$@"; do before+=("$(ticks "$pid")"); done
  sleep "$seconds"
  local line="$label:" i=0
  for pid in "$@"; do
    line+=$(awk -v t=$(($(ticks "$pid") - before[i])) -v hz="$hz" -v s="$seconds" \
      -v name="$(cat "/proc/$pid/comm")" 'BEGIN { printf " %s %.2f%%", name, 100 * t / hz / s }')
    i=$((i + 1))
  done
  echo "$line of a core"
}

in_tmux() {
  local columns=$1 rows=$2 environment=$3 label=$4
  runs=$((runs + 1))
  socket=ringsweep-bench-$$-$runs  # a server of its own each time
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x "$columns" -y "$rows" \
    "exec env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 $environment $binary"
  local pid
  pid=$(tmux -L "$socket" display-message -p -t bench '#{pane_pid}')
  sleep 1
  tmux -L "$socket" send-keys -t bench Enter  # straight to the replay
  sleep 1
  share 10 "tmux $columns x $rows, $label" "$pid"
  tmux -L "$socket" kill-server
  socket=""
}

in_tmux 80 24 "" braille
in_tmux 200 62 "" braille
in_tmux 318 81 "" braille
in_tmux 200 62 TERM=linux "half blocks"
in_tmux 200 62 LC_ALL=C "coloured spaces"

command -v Xvfb >/dev/null || exit 0
exec 3< <(Xvfb -displayfd 1 -screen 0 2560x1600x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r number <&3
export DISPLAY=:$number

# Starts `terminal` running the program; the drawing is waited out.
in_window() {
  local label=$1
  shift
  rm -f "$folder/pid"
  "$@" sh -c "echo \$\$ > $folder/pid; exec env -u DISPLAY LC_ALL=C.UTF-8 $binary" \
    >/dev/null 2>&1 &
  terminal=$!
  for _ in $(seq 100); do [ -s "$folder/pid" ] && break; sleep 0.1; done
  local pid
  pid=$(cat "$folder/pid")
  sleep 16  # 767 frames held one 60 Hz refresh each
  share 10 "$label" "$pid" "$terminal"
  kill "$pid" 2>/dev/null || true
  kill "$terminal" 2>/dev/null || true
  wait "$terminal" 2>/dev/null || true
  terminal=""
}

for size in 80x24 200x62 318x81; do
  if command -v xterm >/dev/null; then
    in_window "xterm $size, braille" xterm -geometry "$size+0+0" -fa 'DejaVu Sans Mono' -fs 9 -e
    in_window "xterm -ti vt340 $size, sixel" xterm -ti vt340 -geometry "$size+0+0" \
      -fa 'DejaVu Sans Mono' -fs 9 -e
  fi
  if command -v kitty >/dev/null; then
    columns=${size%x*} rows=${size#*x}
    in_window "kitty $size" kitty -o font_size=9 -o remember_window_size=no \
      -o initial_window_width="${columns}c" -o initial_window_height="${rows}c"
  fi
done
