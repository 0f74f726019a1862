#!/usr/bin/env bash
# Installs what is missing, builds storage-probe, and runs it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}"
configure_and_build build/app -DBUILD_TESTING=OFF >/dev/null
exec build/app/storage-probe "$@"
