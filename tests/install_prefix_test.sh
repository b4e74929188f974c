#!/bin/bash
# `cmake --install BUILD --prefix DIR` puts the program in DIR/games, and the
# desktop entry it installs starts it there.
#
#   install_prefix_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix/home/.local" >/dev/null
entry="$prefix/home/.local/share/applications/example.ringsweep.ringsweep.desktop"
desktop-file-validate "$entry"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=$prefix/home/.local/games/ringsweep" ] || {
  echo "FAIL: the entry says $exec_line" >&2
  exit 1
}
[ -x "$prefix/home/.local/games/ringsweep" ] || { echo "FAIL: no program in games/" >&2; exit 1; }
echo "installed under $prefix/home/.local, and the entry starts it there"
