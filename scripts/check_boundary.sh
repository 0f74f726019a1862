#!/usr/bin/env bash
# Fails when the source folders blur the architecture. The program has four parts over the
# platform layer and the access engine:
#   - the dialogue (probe/, locations/, storage/, console/) is written against the platform's
#     public headers (platform/*.h) and the C++ standard library only: no host header (any <….h>:
#     the standard library's own headers have no ".h"), nothing under platform/posix/, and no
#     conditional compilation (#if, #ifdef, …), which is where host knowledge would hide; probe/
#     may include locations/, storage/ and console/, which include none of the program's folders;
#   - the script modes stand on the engine (access/) in rooms by job, each including only the
#     rooms below it, so no arrow runs back up: words/ (every word they show, and the rights
#     they name) on the engine alone; script/ (what a script run tries: the locations as host
#     bytes, one location's try and what the report says of it, the files options name, how a
#     run ends) on words/, console/ (the check of the texts it gathers) and the engine, and on
#     locations/ through one file alone, the crossing that brings the seven
#     well-known locations over from the dialogue's layer; policy/ (expectations, tree rules,
#     verdicts, broken objects) on script/ and console/ (the text host bytes are shown as);
#     report/ (the writers of the report, the scan and the summary) on policy/; compare/ (a
#     baseline and the comparison with it) on report/. None includes a host header;
#   - the command line (cli/) chooses between probe/ and the script modes (script_run.cpp ties
#     these together), writes with console/, takes the engine's host calls
#     (access/host_calls.h) and its account switch (access/account_switch.h) and nothing else of
#     it, and is included by nothing;
#   - the engine (access/) is native Linux code over host headers and includes nothing else of
#     the tree: it never reaches up into the layer or the program.
# The layer (platform/posix/) keeps its own folders one way: common/ is the floor, the families
# (kernel/, crt/, runtime/, security/) stand on it alone, and storage/ on common/ and runtime/,
# whose asynchronous operations it uses; any of them may use the engine, none the program. The
# public headers (platform/*.h) include one another only. So the include graph has no cycle.
# Tests beside the code may use the host to build their fixtures and are not checked.
# Usage: check_boundary.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Who may include whom, besides its own folder. An entry is a folder of the tree, "platform" for
# the platform's public headers (platform/*.h), one file (folder/name.h) when only that file of
# a folder is allowed, or "host" for host headers (<….h>).
declare -A may_include=(
  # the dialogue
  [probe]="locations storage console platform"
  [locations]="platform"
  [storage]="platform"
  [console]="platform"
  # the script modes, room by room from the bottom
  [words]="access"
  [script]="words access console locations platform"
  [policy]="script words access console platform"
  [report]="policy script words access console platform"
  [compare]="report policy script words access console platform"
  # the command line
  [cli]="probe compare report policy script words console access/host_calls.h access/account_switch.h platform"
  # the engine
  [access]="host"
  # the platform: its public headers, then the layer's folders
  [platform]=""
  [platform/posix/common]="host platform access"
  [platform/posix/kernel]="host platform platform/posix/common access"
  [platform/posix/crt]="host platform platform/posix/common access"
  [platform/posix/runtime]="host platform platform/posix/common access"
  [platform/posix/security]="host platform platform/posix/common access"
  [platform/posix/storage]="host platform platform/posix/common platform/posix/runtime access"
)
# A folder a room may include from one of its files only ("room:folder" = that file).
declare -A only_through=(
  # the script half reads the dialogue's layer at one crossing
  [script:locations]="script/well_known_locations.cpp"
)
# The folders where host knowledge would hide behind conditional compilation.
no_conditionals="probe locations storage console words script policy report compare cli"

status=0
report() {
  echo "$1: $2" >&2
  status=1
}

# The folder of the table a file belongs to, in $part: platform/posix/<family>, "platform" for a
# public header, otherwise the top folder.
part_of() {
  case "$1" in
    platform/*/*/*) part=${1#platform/*/*/}; part=${1%/"$part"} ;;
    platform/*/*) part=${1%/*} ;;
    */*) part=${1%%/*} ;;
    *) part=. ;;
  esac
}

# In $included, a path of the tree without its "." and ".." steps.
plain() {
  case "$1" in
    *./*) included=$(realpath -ms --relative-to=. "$1") ;;
    *) included=$1 ;;
  esac
}

# The files a folder of the table answers for: the public headers lie beside the layer's folder.
files_of() {
  if [ "$1" = platform ]; then
    find platform -maxdepth 1 -type f ! -name '*_test.cpp' -print0 | sort -z
  else
    find "$1" -type f ! -name '*_test.cpp' -print0 | sort -z
  fi
}

for folder in $(printf '%s\n' "${!may_include[@]}" | sort); do
  allowed=" ${may_include[$folder]} "
  mapfile -d '' files < <(files_of "$folder")
  [ "${#files[@]}" -eq 0 ] && continue
  if [[ " $no_conditionals " == *" $folder "* ]]; then
    while IFS= read -r hit; do
      file=${hit%%:*} hit=${hit#*:}
      report "$file:${hit%%:*}" "conditional compilation: ${hit#*:}"
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^a-z]|$)' "${files[@]}" || true)
  fi
  while IFS= read -r hit; do
    file=${hit%%:*} hit=${hit#*:}
    line=${hit#*:}
    [[ "$line" =~ include[[:space:]]*([<\"])([^>\"]*) ]] || continue
    name=${BASH_REMATCH[2]}
    # A name is looked up beside the including file first (a quoted include), then from the top
    # of the tree; what is found in neither is the host's or the standard library's.
    part_of "$name"
    if [ "${BASH_REMATCH[1]}" = '"' ] && [ -e "${file%/*}/$name" ]; then
      plain "${file%/*}/$name"
    elif [ -f "$name" ] || [[ " ${!may_include[*]} " == *" $part "* ]]; then
      plain "$name"
    else
      if [[ "$name" == *.h ]] && [[ "$allowed" != *" host "* ]]; then
        report "$file:${hit%%:*}" "host header: $line"
      fi
      continue
    fi
    part_of "$included"
    [ "$part" = "$folder" ] && continue
    through=${only_through[$folder:$part]:-}
    if [ -n "$through" ] && [ "$file" != "$through" ]; then
      report "$file:${hit%%:*}" "$folder/ includes $part/ only in $through: $line"
      continue
    fi
    [[ "$allowed" == *" $part "* || "$allowed" == *" $included "* ]] && continue
    if [[ "$part" == platform/posix* && "$folder" != platform/posix/* ]]; then
      report "$file:${hit%%:*}" "the layer's implementation: $line"
    else
      report "$file:${hit%%:*}" "$folder/ may not include $part/: $line"
    fi
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" || true)
done
while IFS= read -r -d '' file; do
  part_of "$file"
  [[ " ${!may_include[*]} " == *" $part "* ]] && continue
  report "$file" "outside every folder of the layer"
done < <(find platform -mindepth 2 -type f ! -name '*_test.cpp' -print0 | sort -z)

if [ "$status" -eq 0 ]; then
  echo "the dialogue (probe/, locations/, storage/, console/): public platform headers only, no host header or #if, includes one way"
  echo "the script modes (words/, script/, policy/, report/, compare/): each on the rooms below it and the engine, no host header or #if"
  echo "the command line (cli/): probe/, the script modes, console/, the engine's host calls and account switch, public platform headers, no #if, included by nothing"
  echo "the engine (access/): host headers only, includes nothing else of the tree"
  echo "layer folders: common/ below the families, storage/ above runtime/, the engine beneath, no include upward"
fi
exit "$status"
