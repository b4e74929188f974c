# Fresh Debian 12 roots for the package tests, sourced by them.
#
# The first use makes a minimal Debian 12 root with debootstrap (minbase, as
# a fresh machine has, plus man-db so that manual pages can be read) and keeps
# it as a tar archive under the build tree; every test then unpacks its own
# copy, runs commands in it with chroot, and takes it down again, mounts
# first, on every way out. The packages a test downloads are kept beside the
# archive for that test's next run (each test has its own: apt locks them).

set -euo pipefail
trap 'echo "FAIL: line $LINENO of $0: $BASH_COMMAND" >&2' ERR

# Every step that can wait (on the mirror, another test's lock, a build, the
# program) has a bound of its own, well within CTest's limit for the whole
# test: CTest ends a test that overruns with SIGKILL, which no trap sees, and
# the root's mounts would be left behind. A step past its bound fails here and
# the root is taken down on the way out.

# The directory all of it lives in: $PACKAGE_TEST_DIR, set by CTest.
: "${PACKAGE_TEST_DIR:?PACKAGE_TEST_DIR names the directory for the Debian roots}"
mkdir -p "$PACKAGE_TEST_DIR"
root_archive="$PACKAGE_TEST_DIR/bookworm-minbase.tar"
root=""
root_mounts=()

need_root_user() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "the package tests make Debian roots with debootstrap and chroot: run them as root" >&2
    exit 1
  fi
}

# Makes the cached root archive unless it is there; several tests may ask at
# once, one makes it.
ensure_root_archive() {
  need_root_user
  mkdir -p "$PACKAGE_TEST_DIR"
  (
    # Making the root takes a few minutes: a test that waits for longer than
    # making it may take fails.
    flock -w 660 9 || fail "another test held the root archive's lock for 660 s"
    [ -s "$root_archive" ] && exit 0
    local making="$PACKAGE_TEST_DIR/making-root"
    rm -rf --one-file-system "$making"
    within 600 "debootstrap" debootstrap --variant=minbase --include=man-db bookworm "$making" \
      >"$PACKAGE_TEST_DIR/debootstrap.log" 2>&1 ||
      { tail -20 "$PACKAGE_TEST_DIR/debootstrap.log" >&2; exit 1; }
    tar -C "$making" -cf "$root_archive.part" .
    mv "$root_archive.part" "$root_archive"
    rm -rf --one-file-system "$making"
  ) 9>"$PACKAGE_TEST_DIR/root.lock"
}

take_root_down() {
  local i
  for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do
    umount "${root_mounts[i]}" || umount -l "${root_mounts[i]}" || true
  done
  root_mounts=()
  # Nothing may still be mounted inside before the copy goes.
  if [ -n "$root" ] && ! findmnt -rn -o TARGET | grep -q "^$root/"; then
    rm -rf --one-file-system "$root"
  fi
}

mount_in_root() {
  local target="$root/$1"
  shift
  mount "$@" "$target"
  root_mounts+=("$target")
}

# Unpacks a copy of the cached root as $root, for the test named $1.
fresh_root() {
  ensure_root_archive
  root="$PACKAGE_TEST_DIR/roots/$1"
  if findmnt -rn -o TARGET | grep -q "^$root/"; then
    fail "$root still has file systems mounted from an earlier run: unmount them first"
  fi
  rm -rf --one-file-system "$root"
  local apt_archives="$PACKAGE_TEST_DIR/apt-archives/$1"
  mkdir -p "$root" "$apt_archives/partial"
  trap take_root_down EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  tar -C "$root" -xpf "$root_archive"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount_in_root proc -t proc proc
  mount_in_root dev/pts -t devpts -o newinstance,ptmxmode=0666 devpts
  mount_in_root var/cache/apt/archives --bind "$apt_archives"
  in_root chown _apt /var/cache/apt/archives/partial
}

# Runs `$3...` for at most $1 seconds, with all it starts; past that it fails
# the test, naming the step as $2. Otherwise its status is the command's.
within() {
  local limit=$1 step=$2 status=0
  shift 2
  timeout -k 10 "$limit" "$@" || status=$?
  [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "$step took more than $limit s"
  return "$status"
}

# Runs a command inside the root, with a clean environment and no input, for
# at most $step_limit seconds (5 minutes unless the caller sets it).
in_root() {
  within "${step_limit:-300}" "$*" chroot "$root" /usr/bin/env -i \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root DEBIAN_FRONTEND=noninteractive \
    "$@" </dev/null
}

# Every path in the root, except those of the package manager's own state and
# caches, the kernel's file systems and the scratch directories.
root_paths() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \
    -o -path ./var/lib/systemd/deb-systemd-helper-enabled \) -prune -o -print | LC_ALL=C sort)
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Installs the package file $1 with apt-get, as a user would.
install_package() {
  local name
  name=$(basename "$1")
  cp "$1" "$root/tmp/$name"
  in_root apt-get install -y -q "./tmp/$name" >"$root/tmp/install.log" 2>&1 ||
    { cat "$root/tmp/install.log" >&2; fail "apt-get install ./$name"; }
  rm "$root/tmp/$name"
}

installed_version() {
  in_root dpkg-query -W -f='${db:Status-Status} ${Version}' ringsweep
}

# 767 keys on a pipe: both figures, then the end of the input ends the run
# with status 0, and all the program wrote is its start-up line.
check_program_runs() {
  local status=0
  step_limit=60 in_root sh -c "head -c 767 /dev/zero | tr '\\0' x | /usr/games/ringsweep >/tmp/out" ||
    status=$?
  [ "$status" -eq 0 ] || fail "/usr/games/ringsweep ended with $status"
  printf '1\r\n' | cmp -s - "$root/tmp/out" || fail "start-up line: $(od -c "$root/tmp/out")"
}

# Removes the package and checks that none of its files is left.
remove_package() {
  local files path
  files=$(in_root dpkg-query -L ringsweep)
  in_root apt-get remove -y -q ringsweep >"$root/tmp/remove.log" 2>&1 ||
    { cat "$root/tmp/remove.log" >&2; fail "apt-get remove ringsweep"; }
  while read -r path; do
    [ -d "$root$path" ] || [ ! -e "$root$path" ] || fail "$path is left after removing the package"
  done <<<"$files"
}

# Purges the package and the dependencies it brought, and compares the
# root's paths with $1, taken before anything was installed. A dependency's
# new system group leaves the account files' backup copies; nothing else may
# differ.
purge_and_compare() {
  local account_backups='\./etc/\(passwd\|group\|shadow\|gshadow\)-' left
  in_root dpkg --purge ringsweep >"$root/tmp/purge.log" 2>&1 ||
    { cat "$root/tmp/purge.log" >&2; fail "dpkg --purge ringsweep"; }
  in_root apt-get autoremove --purge -y -q >"$root/tmp/autoremove.log" 2>&1 ||
    { cat "$root/tmp/autoremove.log" >&2; fail "apt-get autoremove --purge"; }
  [ -z "$(in_root dpkg-query -W -f='${db:Status-Status}' ringsweep 2>/dev/null)" ] ||
    fail "dpkg still knows ringsweep after the purge"
  left=$(diff <(grep -vx "$account_backups" <<<"$1") <(root_paths | grep -vx "$account_backups")) ||
    fail "paths that differ from the fresh root after removing everything again: $left"
}
