#!/usr/bin/env bash
# Runs the manual page's CI example as written, as an ordinary account (nobody, with a home
# folder of its own and the program on its PATH): the policy must hold in the sandbox, and be
# broken by the leak the example plants.
# Usage: ci_example_check.sh MANUAL_PAGE STORAGE_PROBE
# Exits 77 (skipped) when it cannot run here: not root, or no bubblewrap.
set -euo pipefail
manual=$1 binary=$2
[ "$(id -u)" = 0 ] || { echo "skipped: needs root to prepare an account's home"; exit 77; }
command -v bwrap >/dev/null || { echo "skipped: no bubblewrap"; exit 77; }
example=$(python3 - "$manual" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
start = next(i for i, line in enumerate(lines) if line.startswith("In CI,"))
begin = next(i for i in range(start, len(lines)) if lines[i].startswith(".Bd -literal"))
end = lines.index(".Ed", begin)
print("\n".join(line.replace("\\e", "\\") for line in lines[begin + 1:end]))
PY
)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-ci-example-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir -p "$scratch/bin" "$scratch/home/.config" "$scratch/home/work"
install -m 755 "$binary" "$scratch/bin/storage-probe"
echo 'settings' > "$scratch/home/.config/app.conf"
chown -R 65534:65534 "$scratch/home"
output=$(cd "$scratch/home/work" && setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -i HOME="$scratch/home" PATH="$scratch/bin:/usr/bin:/bin" bash -c "$example" 2>&1) || true
if [ "$output" != $'status: 0\nstatus: 1' ]; then
  printf 'the manual'"'"'s CI example gave:\n%s\nnot:\nstatus: 0\nstatus: 1\n' "$output"
  exit 1
fi
echo "the manual's CI example holds in its sandbox and fails on its leak"
