#!/bin/bash
# The share of a core that the replay takes in real terminal emulators on an
# X server of this script's own: for each terminal and size, the real program
# is started in it, left to finish its drawing, and its CPU time (and the
# terminal's) is read over a stretch of the default replay.
#
#   bench/terminal_cpu_share.sh [binary] [terminals] [sizes]
#   bench/terminal_cpu_share.sh build/ringsweep "xterm xterm-vt340 kitty" "80x24 200x62 318x81"
# (xterm-vt340 is xterm started as a graphics terminal).
set -euo pipefail
binary=$(realpath "${1:-build/ringsweep}")
terminals=${2:-xterm xterm-vt340 kitty}
sizes=${3:-80x24 200x62 318x81}
measure_seconds=${MEASURE_SECONDS:-10}
drawing_seconds=16 # 767 frames held one 60 Hz refresh each, and a margin
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

folder=$(mktemp -d /tmp/ringsweep-cpu-share-XXXXXX)
xvfb_pid="" terminal_pid="" program_pid=""
# The program's pid, once its shell has written it and exec'd it, checked to
# be that program still.
is_program() { [ -n "$1" ] && [ "$1" -gt 0 ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = ringsweep ]; }
stop_run() {
  if is_program "$program_pid"; then kill -TERM "$program_pid" 2>/dev/null || true; fi
  if [ -n "$terminal_pid" ] && kill -0 "$terminal_pid" 2>/dev/null; then
    kill -TERM "$terminal_pid" 2>/dev/null || true
    wait "$terminal_pid" 2>/dev/null || true
  fi
  terminal_pid="" program_pid=""
}
finish() {
  stop_run
  if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
[ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(cat "$folder/display")

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

for terminal in $terminals; do
  command -v "${terminal%-vt340}" >/dev/null || { echo "$terminal: not installed"; continue; }
  for size in $sizes; do
    columns=${size%x*} rows=${size#*x}
    rm -f "$folder/pid"
    run="echo \$\$ > '$folder/pid'; unset DISPLAY; COLORTERM=truecolor exec '$binary'"
    case $terminal in
      xterm) command=(xterm -geometry "$size" -b 0 -fa "DejaVu Sans Mono" -fs 11 -e sh -c "$run") ;;
      xterm-vt340) command=(xterm -ti vt340 -geometry "$size" -b 0 -fa "DejaVu Sans Mono" -fs 11
        -e sh -c "$run") ;;
      kitty) command=(kitty --config NONE -o linux_display_server=x11
        -o "initial_window_width=${columns}c" -o "initial_window_height=${rows}c"
        -o remember_window_size=no -o window_padding_width=0 -o font_size=11
        -o "font_family=DejaVu Sans Mono" sh -c "$run") ;;
      *) command=("$terminal" -geometry "$size" -e sh -c "$run") ;;
    esac
    env -i PATH="$PATH" HOME="$folder" LANG=C.UTF-8 DISPLAY="$display" \
      XDG_RUNTIME_DIR="$folder" LIBGL_ALWAYS_SOFTWARE=1 "${command[@]}" \
      >"$folder/errors" 2>&1 &
    terminal_pid=$!
    for _ in $(seq 200); do [ -s "$folder/pid" ] && break; sleep 0.05; done
    program_pid=$(cat "$folder/pid" 2>/dev/null || true)
    sleep 0.2
    if ! is_program "$program_pid"; then
      echo "$terminal $size: the program did not start"
      sed 's/^/  /' "$folder/errors" | head -5
      stop_run
      continue
    fi
    sleep "$drawing_seconds"
    program_before=$(ticks "$program_pid") terminal_before=$(ticks "$terminal_pid")
    sleep "$measure_seconds"
    program_after=$(ticks "$program_pid") terminal_after=$(ticks "$terminal_pid")
    awk -v t="$terminal" -v s="$size" -v p=$((program_after - program_before)) \
      -v e=$((terminal_after - terminal_before)) -v hz="$hz" -v n="$measure_seconds" \
      'BEGIN { printf "%-11s %-7s replay: program %5.2f%% of a core, terminal %6.2f%%\n",
               t, s, 100 * p / hz / n, 100 * e / hz / n }'
    stop_run
  done
done
