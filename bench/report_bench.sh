#!/usr/bin/env bash
# Measures the JSON report, `storage-probe --json`, on one large folder against the interactive
# dialogue on the same folder and against the practical floor for a report of its lines:
#   --json   — the report, with the folder as TEMP; each run is read back with Python's JSON
#              reader, and its Temp location must list every entry of the folder
#   dialogue — the same command without --json, input from /dev/null (once input has ended,
#              every wait returns at once); each run must print every entry under the folder
#   floor    — bench/floor_lister.c built with -DBUFFERED: one getdents64 pass, d_type (fstatat
#              for links only), both groups sorted by name bytes, the lines written through a
#              64 KiB buffer: the least a report holding every line of the listing can cost
# One folder of short numbered names, half of them subfolders (the "short" mix of
# listing_bench.sh), at every size given, with output to a file. The commands run in turns,
# alternating, RUNS times; each is measured by bench/cpu_time.c: CPU time (user + system, to the
# microsecond) and peak resident memory, as wait4(2) gives them. The table gives the median CPU
# time and the largest peak memory of each, and the ratios: --json's time to the floor's,
# --json's peak memory to the dialogue's, and the dialogue's time to the floor's.
# Run by hand, never in CI: bash bench/report_bench.sh [SIZES...]   (default 100000 300000 1000000)
#   RUNS=N (default 3)   REPORT_TABLE=FILE also writes the table there, in Markdown
set -euo pipefail
report_table=${REPORT_TABLE:+$(realpath -m -- "$REPORT_TABLE")}  # before the cd: as given
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing "${required_packages[@]}" coreutils python3
configure_and_build build/bench -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
probe=$PWD/build/bench/storage-probe
work=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-report-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)  # the path storage-probe prints: it follows links
cc -O2 -DBUFFERED -o "$work/floor-buffered" bench/floor_lister.c
cc -O2 -o "$work/cpu_time" bench/cpu_time.c

runs=${RUNS:-3}
sizes=("$@")
[ "${#sizes[@]}" -eq 0 ] && sizes=(100000 300000 1000000)

# make_folder DIR N: N entries with short numbered names, half of them subfolders.
make_folder() {
  python3 - "$@" <<'PY'
import os, sys
folder, n = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
half = n // 2
for i in range(half):
    os.mkdir(os.path.join(folder, "d%07d" % i))
for i in range(n - half):
    open(os.path.join(folder, "f%07d" % i), "w").close()
PY
}

# measure NAME CMD...: one run of CMD, input from /dev/null, output to $work/out; appends
# "cpu-seconds KiB" to $work/NAME.times (user + system time and peak resident memory, from
# cpu_time). A command that fails ends the script, with its standard error.
measure() {
  local name=$1
  shift
  if ! "$work/cpu_time" "$work/time" "$@" </dev/null >"$work/out" 2>"$work/err"; then
    echo "$name failed:" >&2
    cat "$work/err" >&2
    exit 1
  fi
  cat "$work/time" >>"$work/$name.times"
}

# check_report DIR N: $work/out is one JSON document whose Temp location is DIR's listing: N/2
# subfolders and the rest files, N entries in all.
check_report() {
  python3 - "$work/out" "$@" <<'PY' || { echo "storage-probe --json: the report is not one JSON document listing the folder (see above)" >&2; exit 1; }
import json, sys
path, folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
def refuse(constant):
    raise ValueError("not JSON: " + constant)
with open(path, "rb") as f:
    report = json.loads(f.read(), parse_constant=refuse)  # bytes: must be UTF-8, one document
temp = [l for l in report["locations"] if l.get("label") == "Temp\u30d5\u30a9\u30eb\u30c0"]
if len(temp) != 1 or not temp[0].get("obtained"):
    sys.exit("storage-probe --json: no obtained Temp location for %s" % folder)
subfolders, files = len(temp[0]["subfolders"]), len(temp[0]["files"])
if (subfolders, files) != (n // 2, n - n // 2):
    sys.exit("storage-probe --json listed %d subfolders and %d files of %d entries in %s"
             % (subfolders, files, n, folder))
PY
}

# summary NAME: "median-cpu-seconds largest-peak-KiB" of the runs of NAME.
summary() {
  sort -n -k1,1 "$work/$1.times" | awk '{ t[NR] = $1; if ($2 > m) m = $2 }
    END { printf "%.3f %d\n", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), m }'
}

printf '%8s | %-19s | %-19s | %-19s | %-8s %-8s %-8s\n' entries "--json" "dialogue" \
  "buffered floor" "json/flr" "json/dlg" "dlg/flr"
printf '%8s | %-19s | %-19s | %-19s | %-8s %-8s %-8s\n' "" "CPU s, peak MiB" \
  "CPU s, peak MiB" "CPU s, peak MiB" "time" "memory" "time"
if [ -n "$report_table" ]; then
  printf '%s\n' "| entries | storage-probe --json | dialogue | buffered floor | --json time vs floor | --json memory vs dialogue | dialogue time vs floor |" \
    "|---|---|---|---|---|---|---|" >"$report_table"
fi
for n in "${sizes[@]}"; do
  dir="$work/short-$n"
  make_folder "$dir" "$n"
  rm -f "$work"/*.times
  # Each through `env -i`, with the Windows-named variables set so that only TEMP lists much.
  run_env=(env -i HOME="$work/home" TEMP="$dir" SystemRoot='C:\Windows' \
    ProgramFiles='C:\Program Files' SystemDrive=C: USERPROFILE='C:\Users\user')
  for _ in $(seq "$runs"); do  # in turns, so that a busy moment hurts every command alike
    measure json "${run_env[@]}" "$probe" --json
    check_report "$dir" "$n"
    measure dialogue "${run_env[@]}" "$probe"
    lines=$(grep -cF "$dir/" "$work/out" || true)
    [ "$lines" -eq "$n" ] || { echo "the dialogue listed $lines of $n entries" >&2; exit 1; }
    measure floor env -i "$work/floor-buffered" "$dir"
  done
  read -r jt jm < <(summary json)
  read -r dt dm < <(summary dialogue)
  read -r ft fm < <(summary floor)
  table=$report_table awk -v n="$n" -v jt="$jt" -v jm="$jm" -v dt="$dt" -v dm="$dm" -v ft="$ft" \
      -v fm="$fm" '
    function r(a, b, x) { return b > 0 ? sprintf("%.2f%s", a / b, x) : "-" }
    function grouped(v, s, g) { s = v ""; while (length(s) > 3) { g = "," substr(s, length(s) - 2) g; s = substr(s, 1, length(s) - 3) } return s g }
    function cell(t, m) { return sprintf("%.3f s, %.1f MiB", t, m / 1024) }
    BEGIN {
      table = ENVIRON["table"]
      printf "%8d | %6.3f s %6.1f MiB | %6.3f s %6.1f MiB | %6.3f s %6.1f MiB | %-8s %-8s %-8s\n",
        n, jt, jm / 1024, dt, dm / 1024, ft, fm / 1024, r(jt, ft, "x"), r(jm, dm, "x"), r(dt, ft, "x")
      if (table != "")
        printf "| %s | %s | %s | %s | %s | %s | %s |\n", grouped(n), cell(jt, jm), cell(dt, dm),
          cell(ft, fm), r(jt, ft, "×"), r(jm, dm, "×"), r(dt, ft, "×") >>table
    }'
  rm -rf "$dir"
done
