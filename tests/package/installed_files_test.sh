#!/bin/bash
# What the package installs for a desktop: the AppStream metainfo, the desktop
# entry and the icons agree with one another, and the entry starts the
# program where the package puts it.
#
#   installed_files_test.sh PACKAGE.deb
set -euo pipefail
trap 'echo "FAIL: line $LINENO of $0: $BASH_COMMAND" >&2' ERR
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$1" "$tree"

appstreamcli validate-tree --no-net "$tree"
# The metainfo's newest release is the changelog's newest entry, and the
# metainfo links to no address that has no real home.
metainfo="$tree/usr/share/metainfo/example.ringsweep.ringsweep.metainfo.xml"
changelog=$(zcat "$tree/usr/share/doc/ringsweep/changelog.gz")
version=$(sed -n '1s/^ringsweep (\([^)]*\)).*/\1/p' <<<"$changelog")
date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' <<<"$changelog" | head -1)" +%F)
release=$(grep -o '<release [^>]*>' "$metainfo" | head -1)
[ "$release" = "<release version=\"$version\" date=\"$date\">" ] ||
  fail "the metainfo's newest release is $release, the changelog's $version of $date"
! grep -n '\.example\b' "$metainfo" || fail "the metainfo names a placeholder host"
grep -qx '<project_license>MIT</project_license>' <(sed 's/^ *//' "$metainfo") ||
  fail "the metainfo's project licence is not MIT"
grep -qx 'License: Expat' "$tree/usr/share/doc/ringsweep/copyright" ||
  fail "the package's copyright file does not name the Expat licence"
entry="$tree/usr/share/applications/example.ringsweep.ringsweep.desktop"
desktop-file-validate "$entry"
grep -qx 'Exec=/usr/games/ringsweep' "$entry" || fail "the entry starts $(grep '^Exec=' "$entry")"
[ -x "$tree/usr/games/ringsweep" ] || fail "no program at /usr/games/ringsweep"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32 48 64 128 256; do
  file="$tree/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [[ $(file -b "$file") == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
    fail "$file: $(file -b "$file")"
done
[ -s "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
echo "metainfo, desktop entry and icons agree"
