#!/bin/sh
# The Windows program with standard input and output both redirected, under
# wine: every byte of input is one key, the start-up line is "1" CR LF and
# nothing else, and every end of the run is status 0.
# Usage: pipe_test.sh WINE PROGRAM
set -u
wine=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME INPUT-COMMAND: the program fed what INPUT-COMMAND prints.
run() {
  name=$1
  shift
  "$@" | "$wine" "$program" >"$work/out" 2>"$work/err"
  status=$?
  printf '1\r\n' >"$work/expected"
  if [ "$status" -ne 0 ] || ! cmp -s "$work/out" "$work/expected" || [ -s "$work/err" ]; then
    echo "FAIL $name: status $status, output $(od -An -c "$work/out"), error output:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

all_frames() { head -c 767 /dev/zero | tr '\0' x; }
enter_then_pause_then_enter() { printf '\rx\r'; }
enter_then_escape() { printf '\r\033'; }
enter_then_arrows_then_escape() { printf '\r\000K\000M\033'; }

run "all 767 frames, then the end of the input" all_frames
run "Enter at the first frame, a key for the pause, Enter after it" enter_then_pause_then_enter
run "Enter at the first frame, then Escape" enter_then_escape
run "an arrow at each look of the replay, then Escape" enter_then_arrows_then_escape
run "an empty input" true

[ "$failures" -eq 0 ]
