#!/usr/bin/env bash
# Shows that scripts/check_boundary.sh refuses each kind of include that blurs the architecture:
# on a copy of the tree, it breaks one rule at a time and expects the check to fail naming the
# file, its line and the rule; the copy as it is passes.
# Usage: boundary_check_test.sh SOURCE_ROOT
set -euo pipefail
source_root=$(cd "${1:?usage: boundary_check_test.sh SOURCE_ROOT}" && pwd)
copy=$(mktemp -d "${TMPDIR:-/tmp}/storage-probe-boundary-XXXXXX")
trap 'rm -rf "$copy" "$copy.out" "$copy.err"' EXIT
for folder in probe locations storage console words script policy report compare cli access platform scripts; do
  cp -R "$source_root/$folder" "$copy/$folder"
done

failures=0
fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

check() {
  bash "$copy/scripts/check_boundary.sh" "$copy" >"$copy.out" 2>"$copy.err"
}

# Puts TEXT (one or more lines) after the last #include of FILE, runs the check and expects it to
# fail with "FILE:LINE: MESSAGE" where LINE is the first line put in; then restores FILE.
expect_refused() {
  local file=$1 text=$2 message=$3 line
  [ -f "$copy/$file" ] || { fail "$file is not in the tree any more: choose another file"; return; }
  cp "$copy/$file" "$copy/$file.orig"
  line=$(grep -nE '^[[:space:]]*#[[:space:]]*include' "$copy/$file" | tail -n 1 | cut -d: -f1)
  line=$((${line:-0} + 1))
  TEXT=$text awk -v at="$line" 'NR == at { print ENVIRON["TEXT"] } { print }' "$copy/$file.orig" >"$copy/$file"
  if check; then
    fail "$file with '$text' passed the check"
  elif ! grep -qF "$file:$line: $message" "$copy.err"; then
    fail "$file with '$text': expected '$file:$line: $message', got: $(cat "$copy.err")"
  else
    echo "refused: $(grep -F "$file:$line: " "$copy.err" | head -n 1)"
  fi
  mv "$copy/$file.orig" "$copy/$file"
}

if check; then
  echo "the tree as it is passes"
else
  fail "the unmodified copy does not pass: $(cat "$copy.err")"
fi

# The script modes reach into the layer, the dialogue, the command line or the host.
expect_refused report/json_report.cpp '#include "platform/posix/common/host_text.h"' \
  "the layer's implementation: #include \"platform/posix/common/host_text.h\""
expect_refused compare/compare_run.cpp '#include "cli/exit_status.h"' \
  'compare/ may not include cli/: #include "cli/exit_status.h"'
expect_refused script/location_access.cpp '#include "storage/folder_listing.h"' \
  'script/ may not include storage/: #include "storage/folder_listing.h"'
expect_refused report/summary_report.cpp '#include "probe/probe_run.h"' \
  'report/ may not include probe/: #include "probe/probe_run.h"'
expect_refused report/json_stream.cpp '#include <sys/stat.h>' 'host header: #include <sys/stat.h>'
# ... or a room of the script modes reaches back up to a room above it.
expect_refused words/report_words.cpp '#include "policy/expectations.h"' \
  'words/ may not include policy/: #include "policy/expectations.h"'
expect_refused words/right_names.cpp '#include "cli/command_line.h"' \
  'words/ may not include cli/: #include "cli/command_line.h"'
expect_refused script/probed_location.cpp '#include "policy/expectations.h"' \
  'script/ may not include policy/: #include "policy/expectations.h"'
expect_refused policy/expectations.cpp '#include "report/json_report.h"' \
  'policy/ may not include report/: #include "report/json_report.h"'
expect_refused report/json_report.cpp '#include "compare/baseline.h"' \
  'report/ may not include compare/: #include "compare/baseline.h"'
expect_refused compare/baseline.cpp '#include "cli/script_run.h"' \
  'compare/ may not include cli/: #include "cli/script_run.h"'
# The script half reads the dialogue's layer at one crossing, and nowhere else.
expect_refused script/location_access.cpp '#include "locations/environment_lookup.h"' \
  'script/ includes locations/ only in script/well_known_locations.cpp: #include "locations/environment_lookup.h"'
expect_refused cli/script_run.cpp '#include "locations/environment_lookup.h"' \
  'cli/ may not include locations/: #include "locations/environment_lookup.h"'

# The dialogue reaches sideways, upward, into the engine, the layer or the host.
expect_refused probe/probe_run.cpp '#include "script/run_end.h"' \
  'probe/ may not include script/: #include "script/run_end.h"'
expect_refused probe/probe_target.cpp '#include "cli/exit_status.h"' \
  'probe/ may not include cli/: #include "cli/exit_status.h"'
expect_refused probe/console_dialogue.cpp '#include "access/path_access.h"' \
  'probe/ may not include access/: #include "access/path_access.h"'
expect_refused locations/location_path.cpp '#include "storage/item_path.h"' \
  'locations/ may not include storage/: #include "storage/item_path.h"'
expect_refused storage/folder_listing.cpp '#include "probe/probe_target.h"' \
  'storage/ may not include probe/: #include "probe/probe_target.h"'
expect_refused console/console_text.cpp '#include "locations/location_path.h"' \
  'console/ may not include locations/: #include "locations/location_path.h"'
expect_refused storage/completion_latch.cpp '#include "platform/posix/runtime/async_operation.h"' \
  "the layer's implementation: #include \"platform/posix/runtime/async_operation.h\""
expect_refused console/console_text.cpp '#include <unistd.h>' 'host header: #include <unistd.h>'
expect_refused locations/environment_lookup.cpp $'#ifdef __linux__\n#endif' \
  'conditional compilation: #ifdef __linux__'
# ... also when the include is spelled relative to the file, or with angle brackets.
expect_refused probe/probe_run.cpp '#include "../platform/posix/common/host_text.h"' \
  "the layer's implementation: #include \"../platform/posix/common/host_text.h\""
expect_refused probe/probe_run.cpp '#include <script/run_end.h>' \
  'probe/ may not include script/: #include <script/run_end.h>'

# The command line takes of the engine its host calls only, and nothing includes it.
expect_refused cli/program_run.cpp '#include "access/path_access.h"' \
  'cli/ may not include access/: #include "access/path_access.h"'
expect_refused cli/program_run.cpp '#include "storage/folder_listing.h"' \
  'cli/ may not include storage/: #include "storage/folder_listing.h"'
expect_refused cli/command_line.cpp '#include "platform/posix/common/host_text.h"' \
  "the layer's implementation: #include \"platform/posix/common/host_text.h\""
expect_refused console/console_text.cpp '#include "cli/fatal_error.h"' \
  'console/ may not include cli/: #include "cli/fatal_error.h"'

# The engine includes nothing else of the tree.
expect_refused access/errors.cpp '#include "platform/kernel.h"' \
  'access/ may not include platform/: #include "platform/kernel.h"'
expect_refused access/path_access.cpp '#include "words/report_words.h"' \
  'access/ may not include words/: #include "words/report_words.h"'
expect_refused access/directory_reader.cpp '#include "platform/posix/common/host_text.h"' \
  "the layer's implementation: #include \"platform/posix/common/host_text.h\""

# The platform includes none of the program; its folders stay one way; its public headers
# include one another only.
expect_refused platform/posix/storage/storage.cpp '#include "probe/probe_target.h"' \
  'platform/posix/storage/ may not include probe/: #include "probe/probe_target.h"'
expect_refused platform/posix/common/host_text.cpp '#include "script/run_end.h"' \
  'platform/posix/common/ may not include script/: #include "script/run_end.h"'
expect_refused platform/posix/kernel/kernel.cpp '#include "platform/posix/runtime/async_operation.h"' \
  'platform/posix/kernel/ may not include platform/posix/runtime/: #include "platform/posix/runtime/async_operation.h"'
expect_refused platform/posix/common/worker.cpp '#include "platform/posix/storage/lookup_path.h"' \
  'platform/posix/common/ may not include platform/posix/storage/: #include "platform/posix/storage/lookup_path.h"'
expect_refused platform/kernel.h '#include "platform/posix/common/host_text.h"' \
  "the layer's implementation: #include \"platform/posix/common/host_text.h\""
expect_refused platform/storage.h '#include "access/errors.h"' \
  'platform/ may not include access/: #include "access/errors.h"'
expect_refused platform/path.h '#include <unistd.h>' 'host header: #include <unistd.h>'

# A file of the layer outside its folders.
touch "$copy/platform/posix/stray.cpp"
if check; then
  fail "platform/posix/stray.cpp passed the check"
elif ! grep -qF "platform/posix/stray.cpp: outside every folder of the layer" "$copy.err"; then
  fail "platform/posix/stray.cpp: got: $(cat "$copy.err")"
else
  echo "refused: $(cat "$copy.err")"
fi
rm "$copy/platform/posix/stray.cpp"

# Tests beside the code are not checked.
printf '#include "cli/exit_status.h"\n#include <unistd.h>\n' >>"$copy/probe/probe_run_test.cpp"
check || fail "a test beside the code was checked: $(cat "$copy.err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) not as expected" >&2
  exit 1
fi
echo "every broken include refused, the tree as it is passes"
