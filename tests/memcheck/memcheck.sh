#!/usr/bin/env bash
# Runs the real binary under valgrind's memcheck through two whole runs: one in which all seven
# locations are obtained and listed, and one in which none is. Fails on any memory error, and on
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

memcheck() {
  local name=$1
  shift
  if env -i PATH=/usr/bin:/bin "$@" valgrind --quiet --error-exitcode=99 --leak-check=full \
       --show-leak-kinds=all --errors-for-leak-kinds=all --log-file="$scratch/$name.log" \
       "$binary" </dev/null >"$scratch/$name.out"; then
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
memcheck none-obtained HOME="$scratch/nowhere" SystemDrive=C: || status=1
exit $status
