#!/usr/bin/env bash
# Measures storage-probe's scan (`-r`) of a whole tree against two everyday peers and a C walker,
# all in the same run, on the same trees, as root and as nobody, and judges the targets:
#   --summary — `storage-probe --summary -r --given-only DIR`: one line per object
#   --json    — `storage-probe --json -r --given-only DIR`: one JSON Lines record per object
#   floor     — bench/scan_floor.c: the tries through a descriptor (O_PATH open, fstat, a file
#               reopened through /proc/self/fd for reading and for writing, a folder for listing,
#               read whole, and an unnamed file made in it), in the same order, one line per
#               object through a 64 KiB buffer: what the scan cost when every object was tried
#               through an O_PATH descriptor, which a file listed as regular no longer is
#   find      — `find DIR \( -readable -o -writable \) -printf '%p\n'`: access(2) asked of each
#               object instead of real opens
#   bfs       — the same expression given to bfs
# The targets, CPU time least of the runs with the default rights (read, list, write), on each
# tree and as each user: --summary at most 3 times find's, --json at most 3.5 times, and the
# peak memory of both under 48 MiB. A target missed is named, and the script ends with status 3.
# Two trees of 200,000 objects below DIR:
#   nested — 40 folders, each holding 49 more (2,000 folders), each of them holding 99 files.
#            Files are 0644, 0600 and 0666 in turn; one folder in four is 0700, the others 0755.
#   flat   — 2,000 folders of 100 files each, every third file 0600, the others 0644; folders 0755.
# Everything is owned by root. As nobody (`setpriv --reuid=65534 --regid=65534 --clear-groups`),
# a 0700 folder is tried but not entered, so fewer objects are reached: the tree maker counts
# them, and every storage-probe and floor run must have written one line (one entry record) per
# object reached, as root and as nobody.
# Each command runs through `env -i` (one more exec, the same for all), output to a file. After
# one warm-up round, the commands run in turns, both users alternating, RUNS times; each is
# measured by bench/cpu_time.c (CPU time, user + system, to the microsecond, and peak resident
# memory, as wait4(2) gives them) and by the shell's clock (wall time, which other work on a
# shared machine moves far more). The table gives, per tree, user and command, the least CPU
# time, the largest peak memory and the least wall time of the runs, and the ratios of each to
# find's.
# The peak is the process's, so it is never below that of env (about 1.5 MiB) or, as nobody, of
# setpriv (about 2.7 MiB) before they exec the command: below those, memory ratios say nothing.
# Run by hand, as root, never in CI: bash bench/scan_bench.sh
#   RUNS=N (default 5)   SCAN_TABLE=FILE also writes the table there, in Markdown
#   TREES="nested flat" (default both)
#   TMPDIR=DIR: where the trees are made (default /tmp); nobody must be able to search every
#   folder above it
set -euo pipefail
scan_table=${SCAN_TABLE:+$(realpath -m -- "$SCAN_TABLE")}  # before the cd: as given
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "scan_bench.sh runs as root: it measures both root and nobody" >&2; exit 2; }
source scripts/setup.sh
install_missing "${required_packages[@]}" coreutils findutils bfs python3
configure_and_build build/scan-bench -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-scan-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
work=$(cd "$work" && pwd -P)  # the path every command is given, links resolved
chmod 0755 "$work"
# Copies nobody can run wherever the checkout is; cpu_time runs as root, outside setpriv.
mkdir -m 0755 "$work/bin"
install -m 0755 build/scan-bench/storage-probe "$work/bin/storage-probe"
cc -O2 -o "$work/bin/scan_floor" bench/scan_floor.c
chmod 0755 "$work/bin/scan_floor"
cc -O2 -o "$work/cpu_time" bench/cpu_time.c
find_command=$(command -v find)
bfs_command=$(command -v bfs)
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_nobody[@]}" test -x "$work/bin/storage-probe" || {
  echo "nobody cannot reach $work: give TMPDIR a folder every user can search" >&2
  exit 2
}

runs=${RUNS:-5}
read -r -a trees <<<"${TREES:-nested flat}"

# make_tree SHAPE DIR: makes the tree of SHAPE (nested or flat); prints the objects root reaches
# and those nobody reaches, DIR included.
make_tree() {
  python3 - "$@" <<'PY'
import os, sys
shape, top = sys.argv[1], sys.argv[2]
os.mkdir(top)
os.chmod(top, 0o755)
objects, by_nobody = 1, 1
folder_index, file_index = 0, 0

def folder(path, nobody_reaches, files, file_modes, folder_mode):
    """Makes a folder of `files` files; True when nobody can list it."""
    global objects, by_nobody, folder_index, file_index
    os.mkdir(path)
    for i in range(files):
        name = os.path.join(path, "f%02d" % i)
        os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
        os.chmod(name, file_modes[file_index % len(file_modes)])
        file_index += 1
    mode = folder_mode(folder_index)
    folder_index += 1
    os.chmod(path, mode)
    objects += 1 + files
    if nobody_reaches:
        by_nobody += 1 + (files if mode == 0o755 else 0)
    return nobody_reaches and mode == 0o755

if shape == "nested":
    modes, every_fourth_shut = (0o644, 0o600, 0o666), lambda i: 0o700 if i % 4 == 3 else 0o755
    for i in range(40):
        outer = os.path.join(top, "d%02d" % i)
        listed = folder(outer, True, 99, modes, every_fourth_shut)
        for j in range(49):
            folder(os.path.join(outer, "d%02d" % j), listed, 99, modes, every_fourth_shut)
else:
    for i in range(2000):
        folder(os.path.join(top, "d%04d" % i), True, 100, (0o600, 0o644, 0o644), lambda i: 0o755)
print(objects, by_nobody)
PY
}

# measure USER NAME CMD...: one run of CMD as USER (root or nobody), input from /dev/null, output
# to $work/out; appends "cpu-seconds KiB wall-microseconds" to $work/USER-NAME.times. A command
# that fails ends the script, with its standard error; find and bfs may end with status 1, as
# they do when a folder cannot be read.
measure() {
  local user=$1 name=$2 status=0 as=()
  shift 2
  [ "$user" = nobody ] && as=("${as_nobody[@]}")
  local start=$EPOCHREALTIME
  "$work/cpu_time" "$work/time" "${as[@]}" env -i "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  local end=$EPOCHREALTIME
  if [ "$status" -ne 0 ] && ! { [ "$status" -eq 1 ] && [[ $name == find || $name == bfs ]]; }; then
    echo "$name as $user failed with status $status:" >&2
    head -n 20 "$work/err" >&2
    exit 1
  fi
  printf '%s %d\n' "$(cat "$work/time")" $((${end/./} - ${start/./})) >>"$work/$user-$name.times"
}

# check USER NAME OBJECTS: the output just written covers OBJECTS objects, no more and no less.
check() {
  local user=$1 name=$2 objects=$3 written
  case $name in
    summary | floor) written=$(wc -l <"$work/out") ;;
    json)
      written=$(grep -c '^{"type": "entry"' "$work/out" || true)
      tail -n 1 "$work/out" | grep -qF "\"complete\": true, \"objects\": $objects," || {
        echo "--json as $user: the end record is not that of a complete scan of $objects objects:" >&2
        tail -n 1 "$work/out" >&2
        exit 1
      }
      ;;
    *) return 0 ;;
  esac
  [ "$written" -eq "$objects" ] || { echo "$name as $user wrote $written of $objects objects" >&2; exit 1; }
}

# summary USER NAME: "least-cpu-seconds largest-peak-KiB least-wall-seconds" of the runs.
summary() {
  awk 'NR == 1 || $1 < t { t = $1 } $2 > m { m = $2 } NR == 1 || $3 < w { w = $3 }
    END { printf "%.3f %d %.3f\n", t, m, w / 1e6 }' "$work/$1-$2.times"
}

users=(root nobody)
names=(summary json floor find bfs)
missed=()
for shape in "${trees[@]}"; do
  tree=$work/$shape
  echo "making the $shape tree in $tree" >&2
  read -r objects_root objects_nobody < <(make_tree "$shape" "$tree")
  rm -f "$work"/*.times
  for run in $(seq 0 "$runs"); do  # run 0 warms up; then in turns, so a busy moment hurts all alike
    for user in "${users[@]}"; do
      objects=$objects_root
      [ "$user" = nobody ] && objects=$objects_nobody
      measure "$user" summary "$work/bin/storage-probe" --summary -r --given-only "$tree"
      check "$user" summary "$objects"
      measure "$user" json "$work/bin/storage-probe" --json -r --given-only "$tree"
      check "$user" json "$objects"
      measure "$user" floor "$work/bin/scan_floor" "$tree"
      check "$user" floor "$objects"
      measure "$user" find "$find_command" "$tree" \( -readable -o -writable \) -printf '%p\n'
      measure "$user" bfs "$bfs_command" "$tree" \( -readable -o -writable \) -printf '%p\n'
    done
    [ "$run" -eq 0 ] && rm -f "$work"/*.times
    echo "$shape: run $run of $runs done" >&2
  done

  printf '%-6s %-6s %-23s %8s | %9s %10s %9s | %-8s %-8s %-8s\n' tree user command objects \
    "least CPU" "peak" "wall" "CPU/find" "mem/find" "wall/find"
  if [ -n "$scan_table" ] && [ "$shape" = "${trees[0]}" ]; then
    printf '%s\n' "| tree | user | command | objects | least CPU time | peak memory | least wall time | CPU vs find | memory vs find | wall vs find |" \
      "|---|---|---|---|---|---|---|---|---|---|" >"$scan_table"
  fi
  for user in "${users[@]}"; do
    objects=$objects_root
    [ "$user" = nobody ] && objects=$objects_nobody
    read -r ft fm fw < <(summary "$user" find)
    for name in "${names[@]}"; do
      read -r t m w < <(summary "$user" "$name")
      case $name in
        summary | json) shown="storage-probe --$name" ;;
        *) shown=$name ;;
      esac
      table=$scan_table awk -v shape="$shape" -v user="$user" -v name="$shown" -v n="$objects" -v t="$t" -v m="$m" \
          -v w="$w" -v ft="$ft" -v fm="$fm" -v fw="$fw" '
        function r(a, b, x) { return b > 0 ? sprintf("%.2f%s", a / b, x) : "-" }
        function grouped(v, s, g) { s = v ""; while (length(s) > 3) { g = "," substr(s, length(s) - 2) g; s = substr(s, 1, length(s) - 3) } return s g }
        BEGIN {
          table = ENVIRON["table"]
          printf "%-6s %-6s %-23s %8d | %7.3f s %6.1f MiB %7.3f s | %-8s %-8s %-8s\n", shape, user, name, n, t, m / 1024, w,
            r(t, ft, "x"), r(m, fm, "x"), r(w, fw, "x")
          if (table != "")
            printf "| %s | %s | `%s` | %s | %.3f s | %.1f MiB | %.3f s | %s | %s | %s |\n", shape, user, name, grouped(n), t,
              m / 1024, w, r(t, ft, "×"), r(m, fm, "×"), r(w, fw, "×") >>table
        }'
      # The targets: CPU at most 3 (summary) or 3.5 (json) times find's, peak under 48 MiB.
      case $name in
        summary) limit=3 ;;
        json) limit=3.5 ;;
        *) continue ;;
      esac
      if ! awk -v t="$t" -v ft="$ft" -v m="$m" -v limit="$limit" 'BEGIN { exit !(t <= limit * ft && m < 48 * 1024) }'; then
        missed+=("$shape tree as $user: storage-probe --$name (CPU $t s against find's $ft s, at most ${limit}x; peak $m KiB, under 48 MiB)")
      fi
    done
  done
  rm -rf "$tree"
done

if [ "${#missed[@]}" -ne 0 ]; then
  printf 'target missed: %s\n' "${missed[@]}" >&2
  exit 3
fi
echo "every target met: --summary at most 3x find's CPU, --json at most 3.5x, peak under 48 MiB" >&2
