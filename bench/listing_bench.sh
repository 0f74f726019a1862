#!/usr/bin/env bash
# Measures storage-probe listing one large folder against the practical floor and two everyday
# peers, all in the same run, on the same folder:
#   floor — bench/floor_lister.c: one getdents64 pass, d_type (fstatat for links only), both
#           groups sorted by name bytes, one write per line: the least the listing can cost
#   floor with a thread — the same with a second thread that only waits, as storage-probe's
#           main thread waits while its worker lists: what a process with threads costs
#   find  — `stdbuf -oL find DIR -mindepth 1 -maxdepth 1`: one write per line, no sort
#   ls    — `LC_ALL=C ls -1 --group-directories-first DIR`: the same sort and grouping
# Four name mixes (short names, half folders; 200-byte names; Japanese names; links to a folder
# and to a file), each at every size given, with output to a file and to a pipe. The commands
# run in turns, alternating, RUNS times; each is measured by bench/cpu_time.c: CPU time (user +
# system, to the microsecond) and peak resident memory, as wait4(2) gives them, so that other
# work on a shared machine moves the figures less than it would move wall time. The table gives
# the median CPU time and the largest peak memory of each, and storage-probe's ratios to the
# floor (both kinds), find and ls.
# Run by hand, never in CI: bash bench/listing_bench.sh [SIZES...]   (default 100000 1000000)
#   RUNS=N (default 5)   MIXES="short long japanese links" (default all four)
#   TMPDIR=DIR: where the folders are made; /dev/shm (tmpfs) makes a million entries quickly
#   LISTING_TABLE=FILE also writes the table there, in Markdown
set -euo pipefail
listing_table=${LISTING_TABLE:+$(realpath -m -- "$LISTING_TABLE")}  # before the cd: as given
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}" coreutils findutils python3
configure_and_build build/bench -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
probe=$PWD/build/bench/storage-probe
work=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" bench/floor_lister.c
cc -O2 -DSECOND_THREAD -pthread -o "$work/floor-mt" bench/floor_lister.c
cc -O2 -o "$work/cpu_time" bench/cpu_time.c

runs=${RUNS:-5}
read -r -a mixes <<<"${MIXES:-short long japanese links}"
sizes=("$@")
[ "${#sizes[@]}" -eq 0 ] && sizes=(100000 1000000)

# make_folder DIR MIX N: N entries of the mix, half of them subfolders (or links to a folder).
make_folder() {
  python3 - "$@" <<'PY'
import os, sys
folder, mix, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.makedirs(folder)
half = n // 2
names = {
    "short": lambda kind, i: "%s%07d" % (kind, i),
    "long": lambda kind, i: kind + "x" * 192 + "%07d" % i,
    "japanese": lambda kind, i: ("日本語のフォルダ" if kind == "d" else "日本語のファイル") + "%07d" % i,
    "links": lambda kind, i: "l%s%07d" % (kind, i),
}[mix]
if mix == "links":
    os.mkdir(folder + "/../target-dir-" + os.path.basename(folder))
    open(folder + "/../target-file-" + os.path.basename(folder), "w").close()
for i in range(half):
    path = os.path.join(folder, names("d", i))
    if mix == "links":
        os.symlink("../target-dir-" + os.path.basename(folder), path)
    else:
        os.mkdir(path)
for i in range(n - half):
    path = os.path.join(folder, names("f", i))
    if mix == "links":
        os.symlink("../target-file-" + os.path.basename(folder), path)
    else:
        open(path, "w").close()
PY
}

# measure NAME OUTPUT CMD...: one run of CMD, output to a file or a pipe; appends
# "cpu-seconds KiB" to $work/NAME.times (user + system time and peak resident memory of CMD
# alone, from cpu_time; the reader of the pipe is not counted).
measure() {
  local name=$1 output=$2
  shift 2
  if [ "$output" = file ]; then
    "$work/cpu_time" "$work/time" "$@" </dev/null >"$work/out" 2>/dev/null
  else
    "$work/cpu_time" "$work/time" "$@" </dev/null 2>/dev/null | cat >"$work/out"
  fi
  cat "$work/time" >>"$work/$name.times"
}

# summary NAME: "median-cpu-seconds largest-peak-KiB" of the runs of NAME.
summary() {
  sort -n -k1,1 "$work/$1.times" | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
    END { printf "%s %d\n", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), m }'
}

printf '%-9s %8s %-5s | %-17s | %-17s | %-9s %-9s | %-10s | %-9s %-9s %-7s\n' mix entries out \
  "storage-probe" "floor" "time/flr" "mem/flr" "time/flr+t" "time/find" "time/ls" "mem/ls"
if [ -n "$listing_table" ]; then
  printf '%s\n' "| mix | entries | output | storage-probe | floor | time vs floor | memory vs floor | time vs floor with a thread | time vs find | time vs ls | memory vs ls |" \
    "|---|---|---|---|---|---|---|---|---|---|---|" >"$listing_table"
fi
for n in "${sizes[@]}"; do
  for mix in "${mixes[@]}"; do
    dir="$work/$mix-$n"
    make_folder "$dir" "$mix" "$n"
    for output in file pipe; do
      rm -f "$work"/*.times
      for _ in $(seq "$runs"); do  # in turns, so that a busy moment hurts every command alike
        measure probe "$output" env -i HOME="$work/home" TEMP="$dir" SystemRoot='C:\Windows' \
          ProgramFiles='C:\Program Files' SystemDrive=C: USERPROFILE='C:\Users\user' "$probe"
        lines=$(grep -c "$dir/" "$work/out" || true)
        [ "$lines" -eq "$n" ] || { echo "storage-probe listed $lines of $n entries" >&2; exit 1; }
        # Each through `env -i` as storage-probe is: one more exec, the same for all.
        measure floor "$output" env -i "$work/floor" "$dir"
        measure floor-mt "$output" env -i "$work/floor-mt" "$dir"
        measure find "$output" env -i stdbuf -oL find "$dir" -mindepth 1 -maxdepth 1
        measure ls "$output" env -i LC_ALL=C ls -1 --group-directories-first "$dir"
      done
      read -r pt pm < <(summary probe)
      read -r ft fm < <(summary floor)
      read -r mt _ < <(summary floor-mt)
      read -r dt dm < <(summary find)
      read -r lt lm < <(summary ls)
      table=$listing_table awk -v mix="$mix" -v n="$n" -v o="$output" -v pt="$pt" -v pm="$pm" -v ft="$ft" \
          -v fm="$fm" -v mt="$mt" -v dt="$dt" -v lt="$lt" -v lm="$lm" '
        function r(a, b, x) { return b > 0 ? sprintf("%.2f%s", a / b, x) : "-" }
        function grouped(v, s, g) { s = v ""; while (length(s) > 3) { g = "," substr(s, length(s) - 2) g; s = substr(s, 1, length(s) - 3) } return s g }
        function cell(t, m) { return sprintf("%.3f s, %.1f MiB", t, m / 1024) }
        BEGIN {
          table = ENVIRON["table"]
          printf "%-9s %8d %-5s | %6.3f s %6.1f MiB | %6.3f s %6.1f MiB | %-9s %-9s | %-10s | %-9s %-9s %-7s\n",
            mix, n, o, pt, pm / 1024, ft, fm / 1024, r(pt, ft, "x"), r(pm, fm, "x"), r(pt, mt, "x"), r(pt, dt, "x"),
            r(pt, lt, "x"), r(pm, lm, "x")
          if (table != "")
            printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", mix, grouped(n), o, cell(pt, pm),
              cell(ft, fm), r(pt, ft, "×"), r(pm, fm, "×"), r(pt, mt, "×"), r(pt, dt, "×"), r(pt, lt, "×"),
              r(pm, lm, "×") >>table
        }'
    done
    rm -rf "$dir" "$work"/target-*
  done
done
