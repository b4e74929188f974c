#!/bin/sh
# scripts/check-cpu on CPUs described by a machine name and a cpuinfo of the
# test's own: which it lets through and what it says to the others.
set -eu
check=$1/scripts/check-cpu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

printf 'model name\t: Pentium III (Coppermine)\nflags\t\t: fpu vme de pse tsc mmx fxsr sse\n' \
  >"$dir/no-sse2"
printf 'model name\t: Intel(R) Pentium(R) 4 CPU 2.40GHz\nflags\t\t: fpu mmx fxsr sse sse2\n' \
  >"$dir/sse2"
printf 'processor\t: 0\nBogoMIPS\t: 38.40\nFeatures\t: half thumb fastmult vfp edsp neon vfpv3\n' \
  >"$dir/armv7"

passes() {
  if ! "$check" "$1" "$2" >"$dir/out" 2>&1; then
    echo "FAIL: $1 with $2 refused:"; cat "$dir/out"; failures=$((failures + 1))
  fi
}
refuses() {
  if "$check" "$1" "$2" >"$dir/out" 2>&1; then
    echo "FAIL: $1 with $2 let through"; failures=$((failures + 1)); return
  fi
  shift 2
  for words in "$@"; do
    grep -q "$words" "$dir/out" || { echo "FAIL: no \"$words\" in:"; cat "$dir/out"; \
      failures=$((failures + 1)); }
  done
}

passes i686 "$dir/sse2"
passes x86_64 "$dir/no-sse2"
passes armv7l "$dir/armv7"
refuses i686 "$dir/no-sse2" "i686, Pentium III (Coppermine)" "no SSE2" "make web"
refuses i586 "$dir/armv7" "i586" "no SSE2"
refuses m68k "$dir/armv7" "m68k" "excess precision"
[ "$failures" -eq 0 ] && echo "every CPU told apart"
exit "$failures"
