#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what lands where.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/storage-probe" || { echo "bin/storage-probe missing"; exit 1; }
test -f "$prefix/share/man/man1/storage-probe.1" || { echo "share/man/man1/storage-probe.1 missing"; exit 1; }
test -x "$prefix/libexec/storage-probe/landlock_read_only" || { echo "libexec/storage-probe/landlock_read_only missing"; exit 1; }
# The installed program runs, and the installed page renders.
"$prefix/bin/storage-probe" </dev/null | grep -q 'Enter押下で終了します' || { echo "installed program did not run"; exit 1; }
MANWIDTH=80 man -l "$prefix/share/man/man1/storage-probe.1" 2>/dev/null | grep -q 'storage-probe' \
  || { echo "installed manual page does not render"; exit 1; }
echo "installed: bin/storage-probe, share/man/man1/storage-probe.1, libexec/storage-probe/landlock_read_only"
