#!/bin/bash
# The README's two commands on a bare Debian 12 (minbase, and git to clone
# with): `./build.sh run` as a user with sudo, then `./build.sh test` and
# `./build.sh run` as root, each in a fresh root that has no make. The test
# run is the unit tests alone: the rest need desktops and terminals that a
# chroot has not got. Prints how many packages, and how much disk space, each
# set-up added.
#
#   bare_setup_test.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/debian_root.sh"
source_dir=$(realpath "$1")
need_root_user

# The root with git, and the tree as a fresh clone would hold it (with the
# changes not yet committed) in $1, owned by $2.
bare_root_with_tree() {
  fresh_root bare-setup
  in_root apt-get update -qq
  in_root apt-get install -y -q --no-install-recommends git "${@:3}" >"$root/tmp/git.log" 2>&1 ||
    { cat "$root/tmp/git.log" >&2; fail "apt-get install git"; }
  ! in_root sh -c 'command -v make' >/dev/null || fail "the bare root already has make"
  [ "$2" = root:root ] || in_root useradd -m -s /bin/bash "${2%%:*}"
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

# A user with sudo, as on a fresh desktop install.
bare_root_with_tree /home/dev/ringsweep dev:dev sudo
echo 'dev ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
chmod 440 "$root/etc/sudoers.d/dev"
base=$(installed)
in_root runuser -u dev -- env HOME=/home/dev JOBS="${JOBS:-4}" \
  sh -c 'cd ~/ringsweep && ./build.sh run </dev/null >/tmp/run.log 2>&1' ||
  { tail -30 "$root/tmp/run.log" >&2; fail "./build.sh run as a user with sudo"; }
check_run_output "$root/tmp/run.log" "./build.sh run as a user"
echo "./build.sh run as a user with sudo: built and ran; it installed $(added_since "$base")"
take_root_down

# Root, without sudo.
bare_root_with_tree /root/ringsweep root:root
base=$(installed)
in_root env JOBS="${JOBS:-4}" CTEST_FLAGS="-L unit" \
  sh -c 'cd /root/ringsweep && ./build.sh test </dev/null >/tmp/test.log 2>&1' ||
  { tail -30 "$root/tmp/test.log" >&2; fail "./build.sh test as root"; }
grep -q '^100% tests passed' "$root/tmp/test.log" || { tail -30 "$root/tmp/test.log" >&2; fail "no tests passed"; }
echo "./build.sh test as root: built and passed the unit tests; it installed $(added_since "$base")"
in_root env JOBS="${JOBS:-4}" sh -c 'cd /root/ringsweep && ./build.sh run </dev/null >/tmp/run.log 2>&1' ||
  { tail -30 "$root/tmp/run.log" >&2; fail "./build.sh run as root"; }
check_run_output "$root/tmp/run.log" "./build.sh run as root"
echo "both commands work on a bare Debian, as root and as a user with sudo"
