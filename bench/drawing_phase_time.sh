#!/bin/bash
# The whole drawing phase of the real program, timed from outside:
#   bench/drawing_phase_time.sh BINARY [EMULATOR WORDS...]
# Each run gets 767 bytes on a redirected standard input (one key poll per
# frame, then the end of the input ends the run at the replay's first poll);
# a run on an empty input (the start-up and the end alone) is taken off.
# Reports the median of RUNS runs of each. No desktop is passed on, so the
# program runs headless.
set -euo pipefail
binary=$1
shift
runs=${RUNS:-15}
frames=$(head -c 767 /dev/zero | tr '\0' x)

median_ms() {  # the median wall time of `runs` runs with $1 as input
  local input=$1 times=()
  shift
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    printf '%s' "$input" | env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$binary" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] / 1000 }'
}

with_frames=$(median_ms "$frames" "$@")
empty=$(median_ms "" "$@")
awk -v f="$with_frames" -v e="$empty" -v how="${*:-native}" 'BEGIN {
  printf "drawing phase of the real program (%s): %.1f ms (run %.1f ms, start-up and end %.1f ms)\n",
         how, f - e, f, e }'
