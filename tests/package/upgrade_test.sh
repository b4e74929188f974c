#!/bin/bash
# The package built twice from the same tree, the second build installed over
# an older version of the same package, then removed and purged: no error,
# and nothing left behind.
#
#   upgrade_test.sh SOURCE_DIR
# Stops here should the helpers not be found: without them the paths below
# would name this machine's own files.
set -euo pipefail
source "$(dirname "$0")/debian_root.sh"
source_dir=$(realpath "$1")
need_root_user

builds="$PACKAGE_TEST_DIR/builds"
rm -rf --one-file-system "$builds"
for build in first second; do
  within 600 "make deb ($build)" make -s -C "$source_dir" deb DEB_BUILD_DIR="$builds/tree" \
    BUILD_DIR="$builds/$build" JOBS="${JOBS:-6}" >"$builds.$build.log" 2>&1 ||
    { tail -30 "$builds.$build.log" >&2; fail "make deb ($build)"; }
done
first=$(echo "$builds"/first/ringsweep_*.deb)
second=$(echo "$builds"/second/ringsweep_*.deb)
# The second build packs the same files with the same control fields.
for part in control md5sums; do
  cmp -s <(dpkg-deb -I "$first" "$part") <(dpkg-deb -I "$second" "$part") ||
    fail "the two builds differ in $part"
done
version=$(dpkg-deb -f "$second" Version)

# An older version of the package: the first build, its version lowered.
older="$builds/older"
dpkg-deb -R "$first" "$older"
sed -i "s/^Version: .*/Version: ${version}~older/" "$older/DEBIAN/control"
dpkg-deb --root-owner-group -b "$older" "$builds/ringsweep_older.deb" >/dev/null

fresh_root upgrade
before=$(root_paths)
in_root apt-get update -qq
install_package "$builds/ringsweep_older.deb"
[ "$(installed_version)" = "installed ${version}~older" ] || fail "older: $(installed_version)"
install_package "$second"
[ "$(installed_version)" = "installed $version" ] || fail "over the older: $(installed_version)"
check_program_runs
remove_package
purge_and_compare "$before"
echo "built twice, installed over ${version}~older, removed and purged, nothing left"
