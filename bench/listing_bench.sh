#!/usr/bin/env bash
# Times storage-probe listing one large folder against two peers in the same run:
#   find   — `stdbuf -oL find DIR -mindepth 1 -maxdepth 1`: one write per line, as the tool must do
#   ls     — `LC_ALL=C ls -1 --group-directories-first DIR`: the same sort and grouping
# For each size it prints wall time (best of RUNS) and peak resident memory, and the ratios.
# Run by hand: bash bench/listing_bench.sh [SIZES...]   (default 10000 100000 300000)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}" time coreutils findutils
configure_and_build build/bench -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
probe=$PWD/build/bench/storage-probe

runs=${RUNS:-5}
sizes=("$@")
[ "${#sizes[@]}" -eq 0 ] && sizes=(10000 100000 300000)
work=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# best_of NAME CMD...: runs CMD $runs times with output to a file; prints "seconds kilobytes",
# the least wall time and the largest peak memory seen.
best_of() {
  local best_time= peak=0 t m
  for _ in $(seq "$runs"); do
    read -r t m < <(/usr/bin/time -f '%e %M' -o "$work/time" "$@" </dev/null >"$work/out" 2>/dev/null; cat "$work/time")
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best_time $peak"
}

printf '%-8s %-14s %9s %10s\n' entries command seconds peak-KiB
for n in "${sizes[@]}"; do
  dir="$work/folder-$n"
  mkdir -p "$dir"
  (cd "$dir" && seq -f 'd%07g' 1 $((n / 2)) | xargs mkdir && seq -f 'f%07g' 1 $((n - n / 2)) | xargs touch)
  mkdir -p "$work/home"
  read -r pt pm < <(best_of env -i HOME="$work/home" TEMP="$dir" SystemDrive=C: "$probe")
  lines=$(grep -o "$dir/[df]" "$work/out" | wc -l)
  [ "$lines" -eq "$n" ] || { echo "storage-probe listed $lines of $n entries" >&2; exit 1; }
  read -r ft fm < <(best_of stdbuf -oL find "$dir" -mindepth 1 -maxdepth 1)
  read -r lt lm < <(best_of env LC_ALL=C ls -1 --group-directories-first "$dir")
  printf '%-8s %-14s %9s %10s\n' "$n" storage-probe "$pt" "$pm" "$n" "find (-oL)" "$ft" "$fm" "$n" ls "$lt" "$lm"
  awk -v pt="$pt" -v ft="$ft" -v pm="$pm" -v lm="$lm" 'BEGIN {
    printf "         time vs find: %.2fx (target <= 1.2x)   memory vs ls: %.2fx (target <= 1.5x)\n",
      (ft > 0 ? pt / ft : 0), (lm > 0 ? pm / lm : 0) }'
  rm -rf "$dir"
done
