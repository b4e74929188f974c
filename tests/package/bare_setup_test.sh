#!/bin/bash
# The README's two commands on a bare Debian 12 (minbase, and git to clone
# with) that has no make: `./build.sh run` as a user with sudo, then, with
# sudo gone again, `./build.sh test` and `./build.sh run` as root, each in a
# fresh clone of its own. One root serves both: the user's set-up comes first
# and installs only packages that the root's own list names too, so what root
# then finds already there it would have installed itself, through the same
# lines of the set-up script, without sudo. The test run is the unit tests
# alone: the rest need desktops and terminals that a chroot has not got.
# Prints how many packages, and how much disk space, each set-up added, and
# how long each took.
#
#   bare_setup_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/debian_root.sh"
source_dir=$(realpath "$1")
need_root_user

# The tree as a fresh clone would hold it (with the changes not yet
# committed) in $1, owned by $2.
clone_into_root() {
  mkdir -p "$root$1"
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$root$1" -xf -
  in_root chown -R "$2" "$1"
}

# The installed packages, one a line.
installed() {
  in_root dpkg-query -W -f='${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort
}

# What the set-up added since the list $1, for a sentence: the packages, the
# size of their files and that of their downloads.
added_since() {
  local added
  added=$(comm -13 <(echo "$1") <(installed))
  in_root apt-cache show --no-all-versions $added |
    awk -v n="$(grep -c . <<<"$added")" '/^Size:/ { download += $2 } /^Installed-Size:/ { kib += $2 }
      END { printf "%d packages, %d MB on disk, %d MB to download\n", n, kib * 1024 / 1e6, download / 1e6 }'
}

# `./build.sh run` with no keys: the program starts, writes its start-up line
# and ends with the end of its input.
check_run_output() {
  tail -c 3 "$1" | cmp -s - <(printf '1\r\n') || { tail -20 "$1" >&2; fail "$2 did not end with the start-up line"; }
}

# A build with its set-up may take minutes on a busy machine; the three of
# them stay well within CTest's limit for the test.
build_limit=330

fresh_root bare-setup
in_root apt-get update -qq
in_root apt-get install -y -q --no-install-recommends git sudo >"$root/tmp/git.log" 2>&1 ||
  { cat "$root/tmp/git.log" >&2; fail "apt-get install git sudo"; }
! in_root sh -c 'command -v make' >/dev/null || fail "the bare root already has make"

# A user with sudo, as on a fresh desktop install.
in_root useradd -m -s /bin/bash dev
echo 'dev ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
chmod 440 "$root/etc/sudoers.d/dev"
clone_into_root /home/dev/ringsweep dev:dev
base=$(installed)
started=$SECONDS
step_limit=$build_limit in_root runuser -u dev -- env HOME=/home/dev JOBS="${JOBS:-4}" \
  sh -c 'cd ~/ringsweep && ./build.sh run </dev/null >/tmp/run.log 2>&1' ||
  { tail -30 "$root/tmp/run.log" >&2; fail "./build.sh run as a user with sudo"; }
check_run_output "$root/tmp/run.log" "./build.sh run as a user"
echo "./build.sh run as a user with sudo: built and ran in $((SECONDS - started)) s;" \
  "it installed $(added_since "$base")"

# Root, without sudo.
# Its removal script refuses to leave a root that has no password without it.
in_root env SUDO_FORCE_REMOVE=yes apt-get purge -y -q sudo >"$root/tmp/purge-sudo.log" 2>&1 ||
  { cat "$root/tmp/purge-sudo.log" >&2; fail "apt-get purge sudo"; }
! in_root sh -c 'command -v sudo' >/dev/null || fail "sudo is still there for root"
clone_into_root /root/ringsweep root:root
base=$(installed)
started=$SECONDS
step_limit=$build_limit in_root env JOBS="${JOBS:-4}" CTEST_FLAGS="-L unit" \
  sh -c 'cd /root/ringsweep && ./build.sh test </dev/null >/tmp/test.log 2>&1' ||
  { tail -30 "$root/tmp/test.log" >&2; fail "./build.sh test as root"; }
grep -q '^100% tests passed' "$root/tmp/test.log" || { tail -30 "$root/tmp/test.log" >&2; fail "no tests passed"; }
echo "./build.sh test as root: built and passed the unit tests in $((SECONDS - started)) s;" \
  "on top of those it installed $(added_since "$base")"
started=$SECONDS
step_limit=$build_limit in_root env JOBS="${JOBS:-4}" \
  sh -c 'cd /root/ringsweep && ./build.sh run </dev/null >/tmp/run.log 2>&1' ||
  { tail -30 "$root/tmp/run.log" >&2; fail "./build.sh run as root"; }
check_run_output "$root/tmp/run.log" "./build.sh run as root"
echo "./build.sh run as root: built and ran in $((SECONDS - started)) s"
echo "both commands work on a bare Debian, as root and as a user with sudo"
