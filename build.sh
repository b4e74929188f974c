#!/bin/sh
# Set-up and build on a bare Debian 12: installs make (through sudo when not
# root) and hands over to the Makefile, whose targets install whatever else
# each of them needs. `./build.sh run`, `./build.sh test`, or any make target
# with its variables.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps make
exec make "$@"
