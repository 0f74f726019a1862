#!/usr/bin/env bash
# Fails when the program's folders blur the architecture:
#   - a program source (probe/, locations/, storage/) includes a host header (any <….h>: the C++
#     standard library's own headers have no ".h") or anything under platform/posix/, or holds
#     conditional compilation (#if, #ifdef, …), which is where host knowledge would hide;
#   - a program folder includes a folder above it: probe/ may include locations/ and storage/,
#     which include neither each other nor probe/, so the include graph has no cycle;
#   - a folder of the layer (platform/posix/) includes one above it: common/ is the floor, the
#     families (kernel/, crt/, runtime/, security/) stand on it alone, and storage/ on common/
#     and runtime/, whose asynchronous operations it uses; so the layer has no cycle either.
# Tests beside the code may use the host to build their fixtures and are not checked.
# Usage: check_boundary.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Which program folders each folder may include besides itself.
declare -A may_include=([probe]="locations storage" [locations]="" [storage]="")

status=0
report() {
  echo "$1: $2" >&2
  status=1
}

for folder in probe locations storage; do
  while IFS= read -r -d '' file; do
    while IFS= read -r hit; do
      report "$file:${hit%%:*}" "host header: ${hit#*:}"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*\.h>' "$file" || true)
    while IFS= read -r hit; do
      report "$file:${hit%%:*}" "the layer's implementation: ${hit#*:}"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/posix/' "$file" || true)
    while IFS= read -r hit; do
      report "$file:${hit%%:*}" "conditional compilation: ${hit#*:}"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)([^a-z]|$)' "$file" || true)
    while IFS= read -r hit; do
      included=$(sed -E 's/.*"([a-z_]+)\/.*/\1/' <<<"${hit#*:}")
      [ "$included" = "$folder" ] && continue
      [[ " ${may_include[$folder]} " == *" $included "* ]] && continue
      report "$file:${hit%%:*}" "$folder/ may not include $included/: ${hit#*:}"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(probe|locations|storage)/' "$file" || true)
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) ! -name '*_test.cpp' -print0 | sort -z)
done

# Which folders of the layer each folder may include besides itself.
declare -A layer_may_include=([common]="" [kernel]="common" [crt]="common" [runtime]="common"
                              [security]="common" [storage]="common runtime")
for folder in "${!layer_may_include[@]}"; do
  while IFS= read -r -d '' file; do
    while IFS= read -r hit; do
      included=$(sed -E 's/.*"platform\/posix\/([a-z_]+)\/.*/\1/' <<<"${hit#*:}")
      [ "$included" = "$folder" ] && continue
      [[ " ${layer_may_include[$folder]} " == *" $included "* ]] && continue
      report "$file:${hit%%:*}" "platform/posix/$folder/ may not include $included/: ${hit#*:}"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/posix/' "$file" || true)
  done < <(find "platform/posix/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) ! -name '*_test.cpp' -print0 | sort -z)
done
while IFS= read -r -d '' file; do
  report "$file" "outside every folder of the layer"
done < <(find platform/posix -maxdepth 1 -type f -print0)

if [ "$status" -eq 0 ]; then
  echo "program folders: public platform headers only, no host #if, includes one way"
  echo "layer folders: common/ below the families, storage/ above runtime/, no include upward"
fi
exit "$status"
