#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: a normal build, an
# AddressSanitizer + UndefinedBehaviorSanitizer build and a ThreadSanitizer build. Fails if any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

failed=()
for variant in normal address thread; do
  sanitize=$variant
  [ "$variant" = normal ] && sanitize=
  echo "=== $variant build ==="
  if configure_and_build "build/$variant" -DSANITIZE="$sanitize" &&
     ctest --test-dir "build/$variant" --output-on-failure -j "$(nproc)"; then
    echo "=== $variant build: passed ==="
  else
    echo "=== $variant build: FAILED ==="
    failed+=("$variant")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "Failed builds: ${failed[*]}"
  exit 1
fi
echo "All three builds passed."
