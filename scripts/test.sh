#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: a normal build (which
# also runs the valgrind checks, the manual-page lint and the install check), an
# AddressSanitizer + UndefinedBehaviorSanitizer build and a ThreadSanitizer build; then runs the
# fuzzers for about a minute in all. Fails if any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}" "${test_packages[@]}"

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
    failed+=("$variant build")
  fi
done

echo "=== fuzzers ==="
if bash fuzz/run_fuzzers.sh 20; then
  echo "=== fuzzers: passed ==="
else
  echo "=== fuzzers: FAILED ==="
  failed+=(fuzzers)
fi

if [ "${#failed[@]}" -ne 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
echo "All three builds and the fuzzers passed."
