#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from its committed seed
# corpus. A crash fails the run; the input that caused it is kept in build/fuzz/findings/.
# Usage: run_fuzzers.sh [SECONDS_PER_TARGET]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build/fuzz
CXX=clang++ cmake -S . -B "$build" -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target host_text_fuzz host_path_fuzz console_writer_fuzz
mkdir -p "$build/findings"

status=0
for target in host_text_fuzz host_path_fuzz console_writer_fuzz; do
  corpus="$build/corpus/$target"  # grows from the seeds; the committed seeds stay as they are
  mkdir -p "$corpus"
  if "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$target-" "$corpus" "fuzz/corpus/$target" \
       >"$build/$target.log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$' || echo "?")
    echo "$target: ${seconds}s, $runs inputs, no crash"
  else
    echo "$target: FAILED; the input is kept in $build/findings/"
    tail -40 "$build/$target.log"
    status=1
  fi
done
exit $status
