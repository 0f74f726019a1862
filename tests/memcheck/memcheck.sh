#!/usr/bin/env bash
# Runs the real binary under valgrind's memcheck through three whole runs: one in which all seven
# locations are obtained and listed, one in which none is, and a JSON report with paths given. Fails on any memory error, and on
# any block left allocated at exit, reachable or not.
# Usage: memcheck.sh BINARY
set -euo pipefail
binary=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-memcheck-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch"/{windows/system32,programs/editor,temp/cache,home/Music/album} \
         "$scratch/home/.local/share/Packages/Quorvendal/AC/LocalState"
touch "$scratch/windows/win.ini" "$scratch/temp/build.log" "$scratch/home/Music/track.flac" \
      "$scratch/home/.local/share/Packages/Quorvendal/AC/settings.dat"

# memcheck NAME [VARIABLE=value]... [-- ARGUMENT...]
memcheck() {
  local name=$1
  shift
  local variables=() arguments=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do variables+=("$1"); shift; done
  [ $# -gt 0 ] && shift && arguments=("$@")
  if env -i PATH=/usr/bin:/bin "${variables[@]}" valgrind --quiet --error-exitcode=99 --leak-check=full \
       --suppressions="$(dirname "$0")/glibc.supp" \
       --show-leak-kinds=all --errors-for-leak-kinds=all --log-file="$scratch/$name.log" \
       "$binary" "${arguments[@]}" </dev/null >"$scratch/$name.out"; then
    echo "$name: no errors, no leaks, nothing left reachable"
  else
    echo "$name: FAILED"
    cat "$scratch/$name.log"
    return 1
  fi
}

status=0
memcheck all-obtained HOME="$scratch/home" SystemRoot="$scratch/windows" ProgramFiles="$scratch/programs" \
  TEMP="$scratch/temp" SystemDrive= USERPROFILE="$scratch/home" || status=1
grep -q "^$scratch/home/Music/track.flac$" "$scratch/all-obtained.out" || { echo "all-obtained: listing missing"; status=1; }
memcheck none-obtained HOME="$scratch/nowhere" SystemRoot='C:\Windows' ProgramFiles='C:\Program Files' \
  TEMP='C:\Temp' SystemDrive=C: USERPROFILE='C:\Users\user' || status=1
grep -q "PATH取得失敗" "$scratch/none-obtained.out" || { echo "none-obtained: a location was obtained"; status=1; }
memcheck json-report HOME="$scratch/home" TEMP="$scratch/temp" -- --json "$scratch/programs" "$scratch/missing" ||
  status=1
grep -q '"obtained": false' "$scratch/json-report.out" || { echo "json-report: no reason given"; status=1; }
exit $status
