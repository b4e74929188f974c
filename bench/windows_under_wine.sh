#!/bin/bash
# The Windows program under wine on an Xvfb of this script's own: how long
# from its start until its window is on the screen with the first picture,
# and the share of a core its default replay takes (Enter to skip to the
# replay, then 5 s of its CPU time). Figures under wine, not on Windows. With
# a DOCUMENT, writes them into it, with the sizes of the program and its zip.
# Usage: windows_under_wine.sh [BUILD_DIR [DOCUMENT]]
set -euo pipefail
build=$(realpath "${1:-build-windows}")
document=${2:-}
wine=/usr/lib/wine/wine64
export WINEPREFIX="$build/wine-prefix-window" WINEDEBUG=-all
folder=$(mktemp -d /tmp/ringsweep-wine-XXXXXX)
xvfb="" program=""
finish() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  WINEPREFIX="$WINEPREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$folder"
}
trap finish EXIT

mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$folder/display" \
  >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$(head -1 "$folder/display")"
# The prefix's own processes up first, so that the figure is the program's.
"$wine" wineboot --init >/dev/null 2>&1

start=$(date +%s%N)
"$wine" "$build/ringsweep.exe" </dev/null >/dev/null 2>&1 &
program=$!
window=$(timeout 60 xdotool search --sync --name '^ringsweep$' | head -1)
shown=$(date +%s%N)
appearance=$(((shown - start) / 1000000))
echo "window on the screen: $appearance ms after the start (under wine)"

# The process that runs the program, as wine names it.
pid=$(pgrep -n -f 'ringsweep\.exe' || true)
[ -n "$pid" ] || { echo "no process of the program" >&2; exit 1; }
xdotool windowfocus --sync "$window" key Return
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 5
after=$(ticks)
share=$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "%.1f", 100 * t / hz / 5 }')
echo "default replay: $share % of a core (under wine)"
xdotool windowfocus --sync "$window" key Escape
wait "$program"
program=""

[ -n "$document" ] || exit 0
kilobytes() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f kB", b / 1000 }'; }
zip=$(ls -t "$build"/ringsweep-*-windows.zip 2>/dev/null | head -1)
{
  echo "from the start to the window with its first picture | $appearance ms | under wine, $(nproc) cores"
  echo "the default replay | $share % of a core | under wine"
  echo "\`ringsweep.exe\` | $(kilobytes "$build/ringsweep.exe") | as built"
  [ -z "$zip" ] || echo "\`$(basename "$zip")\` | $(kilobytes "$zip") | the program stripped, README, LICENSE"
} | "$(dirname "$0")/doc_figures.py" "$document" bench/windows_under_wine.sh
