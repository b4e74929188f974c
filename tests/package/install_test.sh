#!/bin/bash
# The package on a fresh Debian 12: it installs with Debian's own packages,
# the program runs from /usr/games, its manual page shows, and removing the
# package leaves no file of it behind.
#
#   install_test.sh PACKAGE.deb
# Stops here should the helpers not be found: without them the paths below
# would name this machine's own files.
set -euo pipefail
source "$(dirname "$0")/debian_root.sh"
package=$(realpath "$1")

fresh_root install
# The root knows Debian's archive and nothing else.
sources=$(cat "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/* 2>/dev/null | grep -v '^#' || true)
[ "$(grep -c . <<<"$sources")" -eq 1 ] && [[ $sources == "deb http"*"/debian bookworm main" ]] ||
  fail "the fresh root's package sources are not Debian's alone: $sources"

before=$(root_paths)
in_root apt-get update -qq
install_package "$package"
[[ $(installed_version) == "installed "* ]] || fail "not installed: $(installed_version)"
check_program_runs

page=$(in_root man -P cat 6 ringsweep 2>&1) || fail "man 6 ringsweep: $page"
grep -q 'ringsweep - a ring and sweeping arcs, replayed as an endless loop' <<<"$page" ||
  fail "man 6 ringsweep shows no NAME line: $page"
grep -q '^KEYS' <<<"$page" || fail "man 6 ringsweep shows no KEYS section: $page"

files=$(in_root dpkg-query -L ringsweep)
for wanted in /usr/games/ringsweep /usr/share/man/man6/ringsweep.6.gz \
  /usr/share/applications/example.ringsweep.ringsweep.desktop \
  /usr/share/metainfo/example.ringsweep.ringsweep.metainfo.xml \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/ringsweep.png \
  /usr/share/icons/hicolor/scalable/apps/ringsweep.svg /usr/share/doc/ringsweep/copyright; do
  grep -qx "$wanted" <<<"$files" || fail "the package has no $wanted"
done

# The window module, which the program loads only on a desktop and which
# dpkg-shlibdeps reads like the program: every library it needs came with
# the package's dependencies.
module=$(grep -x '/usr/lib/.*/ringsweep/ringsweep-window.so' <<<"$files") ||
  fail "the package has no window module"
libraries=$(in_root ldd "$module" 2>&1) || fail "ldd $module: $libraries"
! grep -q 'not found' <<<"$libraries" || fail "the window module misses libraries: $libraries"
grep -q 'libSDL2' <<<"$libraries" || fail "the window module maps no SDL2: $libraries"
# The Wayland window's module, the same way: its own toplevel through
# libdecor, and no SDL (nor so OpenGL) at all.
module=$(grep -x '/usr/lib/.*/ringsweep/ringsweep-wayland.so' <<<"$files") ||
  fail "the package has no Wayland window module"
libraries=$(in_root ldd "$module" 2>&1) || fail "ldd $module: $libraries"
! grep -q 'not found' <<<"$libraries" || fail "the Wayland module misses libraries: $libraries"
grep -q 'libdecor-0' <<<"$libraries" || fail "the Wayland module maps no libdecor: $libraries"
! grep -qE 'libSDL2|libGL|libEGL' <<<"$libraries" ||
  fail "the Wayland module maps SDL2 or OpenGL: $libraries"

# libpng, which the program loads only for kitty images and dpkg-shlibdeps
# cannot see, is among the dependencies, and came with them.
depends=$(dpkg-deb -f "$package" Depends)
grep -q 'libpng' <<<"$depends" || fail "the package does not depend on libpng: $depends"
in_root sh -c 'ls /usr/lib/*/libpng16.so.16' >/dev/null 2>&1 ||
  fail "the package brought no libpng16.so.16, which kitty images need"

remove_package
purge_and_compare "$before"
echo "installed, ran, showed its manual page and left nothing behind"
