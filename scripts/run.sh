#!/usr/bin/env bash
# Installs what is missing, builds storage-probe, and runs it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}"
# The build's own progress goes to standard error, so a first build (a few minutes on two cores)
# is never mistaken for a hang, and standard output stays the program's.
echo "run.sh: building storage-probe in build/app..." >&2
configure_and_build build/app -DBUILD_TESTING=OFF >&2
exec build/app/storage-probe "$@"
