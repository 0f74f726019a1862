#!/usr/bin/env bash
# Runs two builds of storage-probe over one prepared fixture, case by case, and compares their
# standard output, standard error and exit status byte for byte.
#
#   bash scripts/differential_run.sh OLD_BINARY NEW_BINARY
#
# Every mode is run (the dialogue, --json, --summary, --expect, scans, --compare, --as, usage
# errors, --help, --version), as root and as nobody, over files and names that take the odd
# paths of the program: unreadable and unlistable folders, names holding a line feed, bytes that
# are not UTF-8, a backslash, Japanese text, terminal controls; FIFOs, sockets, device nodes,
# link loops, mounts below a tree (a tmpfs, a read-only bind, a proc), paths past PATH_MAX.
# Each case runs the old binary and then at once the new one, from the same working folder with
# the same environment and input, each binary as `storage-probe` in a folder of its own (the
# program names itself by its file name). Every difference is reported with its command and a
# diff; the status is 1 when any case differs, 2 when the run itself could not be made.
#
# Needs root (the fixture holds other users' files, device nodes and mounts; cases drop to
# nobody with setpriv). Runs in a private mount namespace of its own when it can, so that the
# fixture's mounts go with it. Environment knobs:
#   KEEP=1          keep the work folder (its path is printed) with every output
#   ONLY=REGEX      run only the cases whose label matches REGEX (the baselines are always made)
#   WORK_PARENT=DIR make the work folder under DIR (default: /var/tmp in the namespace, else /tmp)
# In the namespace /tmp is an empty tmpfs of the run's own, so the cases that list it (no TMPDIR,
# --as) list the same folder on both sides whatever the machine's other programs do there.
set -u -o pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 OLD_BINARY NEW_BINARY" >&2
  exit 2
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "$0: must run as root (the fixture needs other users' files, device nodes and mounts)" >&2
  exit 2
fi
for binary in "$1" "$2"; do
  if [[ ! -x $binary ]]; then
    echo "$0: $binary: not an executable file" >&2
    exit 2
  fi
done

# A private mount namespace, so the fixture's mounts disappear with the run.
if [[ -z ${DIFFERENTIAL_RUN_IN_NAMESPACE:-} ]] && unshare -m --propagation private true 2>/dev/null; then
  DIFFERENTIAL_RUN_IN_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

OLD_SOURCE=$(realpath "$1")
NEW_SOURCE=$(realpath "$2")
START_SECONDS=$SECONDS

if [[ -n ${DIFFERENTIAL_RUN_IN_NAMESPACE:-} ]]; then
  W=$(mktemp -d "${WORK_PARENT:-/var/tmp}/differential.XXXXXX") || exit 2
else
  W=$(mktemp -d "${WORK_PARENT:-/tmp}/differential.XXXXXX") || exit 2
fi
chmod 755 "$W"
FX=$W/fx         # the fixture every case runs in (the working folder of every case)
OUT=$W/out       # old/ and new/: N.out, N.err, N.rc of each case
BASE=$W/base     # old/ and new/: the baselines each binary saved, for --compare
mkdir -p "$W/old" "$W/new" "$OUT/old" "$OUT/new" "$BASE/old" "$BASE/new"
cp "$OLD_SOURCE" "$W/old/storage-probe" && cp "$NEW_SOURCE" "$W/new/storage-probe" || exit 2
if [[ -n ${DIFFERENTIAL_RUN_IN_NAMESPACE:-} ]]; then
  mount -t tmpfs -o mode=1777,size=1m tmpfs /tmp || exit 2
fi
chmod 755 "$W/old" "$W/new" "$W/old/storage-probe" "$W/new/storage-probe" "$BASE" "$BASE/old" "$BASE/new"

DIFFERING=0
IMMUTABLE=()     # files given an attribute, which must lose it before the folder can go
cleanup() {
  local f
  for f in "${IMMUTABLE[@]}"; do chattr -i -a "$f" 2>/dev/null; done
  if [[ -n ${KEEP:-} ]] || ((DIFFERING)); then
    echo "work folder kept: $W"
  else
    umount -R "$FX/tree/mnt_tmpfs" "$FX/tree/mnt_ro" "$FX/tree/mnt_proc" 2>/dev/null
    rm -rf "$W"
  fi
}
trap cleanup EXIT

# ---------------------------------------------------------------------------------------------
# The fixture.

# Makes `name` in the current folder a socket, when a scripting language can bind one.
make_socket() {
  python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' "$1" 2>/dev/null ||
    perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or exit 1' "$1" 2>/dev/null ||
    echo "note: no socket in the fixture (neither python3 nor perl could bind one)" >&2
}

# Gives `file` the attribute `+i` or `+a` when the file system keeps it.
give_attribute() {
  if chattr "$1" "$2" 2>/dev/null; then
    IMMUTABLE+=("$2")
  else
    echo "note: $2 has no attribute $1 (the file system does not keep it)" >&2
  fi
}

# The seven locations' folders, as the README's demonstration has them.
make_locations() {
  mkdir -p "$FX/win/system32" "$FX/prog/editor" "$FX/tmp/cache" "$FX/home/Music/album" \
    "$FX/home/.local/share/Packages/Quorvendal/AC/LocalState" "$FX/home/private/letters" \
    "$FX/home/Documents" "$FX/xdgdata/Packages/quorvendal/ac/LocalState" "$FX/xdgconf" \
    "$FX/tunes/日本の曲" "$FX/profile dir/with space"
  touch "$FX/win/win.ini" "$FX/tmp/build.log" "$FX/home/Music/track01.flac" \
    "$FX/home/.local/share/Packages/Quorvendal/AC/settings.dat" "$FX/home/notes.txt" "$FX/tunes/a.flac"
  printf '# written by hand\nXDG_MUSIC_DIR="%s/tunes"\n' "$FX" > "$FX/xdgconf/user-dirs.dirs"
  mkdir -p "$FX/home/.config"
  printf 'XDG_MUSIC_DIR="$HOME/Music"\n' > "$FX/home/.config/user-dirs.dirs"
  chown -R nobody:nogroup "$FX/tmp" "$FX/home"
  echo 'not for nobody' > "$FX/home/secret.txt"
  chmod 600 "$FX/home/secret.txt"
  chmod 000 "$FX/home/private"
}

# Names that take the odd paths of the program, in `dir`.
make_odd_names() {
  local dir=$1
  mkdir -p "$dir/日本語フォルダ" "$dir/a\\b" "$dir/"$'new\nline dir'
  touch "$dir/"$'new\nline' "$dir/"$'bad\xffutf8' "$dir/"$'\xe6\x97' "$dir/back\\slash" \
    "$dir/日本語フォルダ/曲.flac" "$dir/"$'e\xcc\x81' "$dir/"$'esc\e[31mred' "$dir/"$'bidi\xe2\x80\xaeevil' \
    "$dir/ leading space" "$dir/trailing space " "$dir/-dash-start" "$dir/"$'tab\there' \
    "$dir/"$'cr\rhere' "$dir/$(printf 'n%.0s' {1..255})"
}

# The tree the scans, the paths given and the policies work on.
make_tree() {
  local t=$FX/tree
  mkdir -p "$t/dir/sub/deeper/deepest" "$t/locked/inside" "$t/nolist" "$t/readonly_dir" \
    "$t/nobody_dir/sub" "$t/empty" "$t/mnt_tmpfs" "$t/mnt_ro" "$t/mnt_proc" "$FX/robase/in"
  echo plain > "$t/plain.txt"
  echo secret > "$t/secret"; chmod 600 "$t/secret"
  echo open > "$t/open"; chmod 666 "$t/open"
  echo none > "$t/none"; chmod 000 "$t/none"
  echo group > "$t/group_only"; chown root:nogroup "$t/group_only"; chmod 060 "$t/group_only"
  echo nobody > "$t/nobodys"; chown nobody:nogroup "$t/nobodys"
  echo deep > "$t/dir/sub/deeper/deepest/file"
  touch "$t/dir/a" "$t/dir/sub/b" "$t/locked/inside/file" "$t/nolist/known" "$t/readonly_dir/file" \
    "$t/nobody_dir/sub/file" "$FX/robase/in/file"
  chmod 000 "$t/locked"
  chmod 311 "$t/nolist"
  chmod 555 "$t/readonly_dir"
  chmod 700 "$t/dir/sub/deeper"
  chown -R nobody:nogroup "$t/nobody_dir"
  ln "$t/plain.txt" "$t/hardlink"
  ln -s loop2 "$t/loop1"; ln -s loop1 "$t/loop2"; ln -s self "$t/self"
  ln -s nowhere "$t/dangling"; ln -s plain.txt "$t/tofile"; ln -s dir "$t/todir"
  ln -s /etc/hostname "$t/outside"; ln -s ../tree "$t/up"
  mkfifo "$t/fifo"
  (cd "$t" && make_socket sock)
  mknod "$t/null-dev" c 1 3
  mknod "$t/block-dev" b 7 200
  chmod 666 "$t/null-dev"
  echo fixed > "$t/immutable"; give_attribute +i "$t/immutable"
  echo log > "$t/appendonly"; chmod 666 "$t/appendonly"; give_attribute +a "$t/appendonly"
  make_odd_names "$t"
  if [[ -n ${DIFFERENTIAL_RUN_IN_NAMESPACE:-} ]]; then
    mount -t tmpfs -o size=1m,mode=755 tmpfs "$t/mnt_tmpfs" && mkdir "$t/mnt_tmpfs/in" && touch "$t/mnt_tmpfs/in/file"
    mount --bind "$FX/robase" "$t/mnt_ro" && mount -o remount,bind,ro "$t/mnt_ro"
    mount -t proc proc "$t/mnt_proc"
  else
    echo "note: no private mount namespace: the tree holds no mounts" >&2
  fi
}

# A tree deeper than PATH_MAX (30 folders of 200-byte names), and paths at the kernel's limit.
make_deep() {
  local name i
  name=$(printf 'd%.0s' {1..200})
  mkdir -p "$FX/deep"
  (cd "$FX/deep" && for i in $(seq 30); do mkdir "$name$i" && cd "$name$i" || exit 1; done && echo leaf > leaf)
  LONG_4095=$(printf './%.0s' $(seq 2040))tree//plain.txt
  LONG_4096=$(printf './%.0s' $(seq 2041))tree/plain.txt
  LONG_LOOP=tree/loop1/$(printf './%.0s' $(seq 100))x
}

# The tree --compare is run on: saved in one state, then changed.
make_compare_tree() {
  local c=$FX/cmp
  mkdir -p "$c/dir/sub" "$c/skip" "$c/becomes_file" "$c/"$'odd\nname'
  echo a > "$c/file1"; echo b > "$c/gone"; echo c > "$c/becomes_dir"; echo d > "$c/to_nobody"
  echo e > "$c/locked_later"; echo f > "$c/dir/sub/f"; echo g > "$c/frozen"
  chmod 644 "$c/file1" "$c/locked_later"
}

change_compare_tree() {
  local c=$FX/cmp
  rm "$c/gone" "$c/becomes_dir"; mkdir "$c/becomes_dir"
  rmdir "$c/becomes_file"; echo now > "$c/becomes_file"
  echo new > "$c/appeared"; mkdir "$c/dir/sub/new_dir"
  chown nobody:nogroup "$c/to_nobody" "$c/dir"
  chmod 600 "$c/locked_later"
  chmod 000 "$c/dir/sub"
  give_attribute +i "$c/frozen"
}

# Expectations files, lists of paths ended by zero bytes, and other inputs the cases read.
make_inputs() {
  local p=$FX/pol t=$FX/tree
  mkdir -p "$p" "$FX/lists"
  cat > "$p/exact.txt" <<EOF
# exact paths: held and broken, for root and for nobody alike
allow read $t/plain.txt
deny read $t/secret
allow write $t/open
deny write /usr
allow list $t/locked
deny list $t/nolist
allow read $t/nolist/known
deny read $t/missing/deeper/still
allow read $t/missing
deny write $t/nobody_dir/new_file
deny write $t/nobody_dir/a/b/c
allow write $t/appendonly
deny write $t/immutable
deny read $t/fifo
allow write $t/null-dev
deny read $t/sock
allow read $t/loop1
deny read $t/locked/inside/file
allow read tree/plain.txt
deny write tree/back\\slash/x
allow read ~/notes.txt
deny read ~/secret.txt
deny write ~/
allow list $t/日本語フォルダ
allow read $t/mnt_ro/in/file
deny write $t/mnt_ro/in/file
EOF
  cat > "$p/trees.txt" <<EOF
# rules over trees, the deepest root deciding, exact lines beating them
deny write $t/**
allow write $t/nobody_dir/**
deny read $t/locked/**
allow list $t/dir/**
deny read $t/secret
exclude $t/fifo
exclude $t/mnt_proc/**
allow read $t/日本語フォルダ/**
deny write $FX/deep/**
EOF
  cat > "$p/trees-unknown.txt" <<EOF
deny read $t/**
deny write $t/mnt_tmpfs/**
allow write $t/mnt_ro/**
EOF
  printf 'allow read %s/plain.txt\n' "$t" > "$p/one.txt"
  printf 'deny read %s/secret\n# nothing more\n' "$t" > "$p/two.txt"
  printf 'allow fly %s\n' "$t" > "$p/bad-right.txt"
  printf 'permit read %s\n' "$t" > "$p/bad-verb.txt"
  printf 'allow read\n' > "$p/no-path.txt"
  printf 'deny read %s/**/x\n' "$t" > "$p/mid-stars.txt"
  printf 'deny read %s/plain.txt \n' "$t" > "$p/trailing-blank.txt"
  printf 'allow read %s/pla\0in.txt\n' "$t" > "$p/zero-byte.txt"
  printf 'exclude\n' > "$p/exclude-nothing.txt"
  printf 'allow read relative/**\n' > "$p/relative-tree.txt"
  printf '\n# only comments\n\n' > "$p/empty.txt"
  printf 'allow read %s/plain.txt' "$t" > "$p/no-final-newline.txt"
  printf 'allow read %s/plain.txt\r\n' "$t" > "$p/crlf.txt"
  printf 'allow read %s/%s\n' "$t" $'bad\xffutf8' > "$p/invalid-utf8.txt"
  cp "$p/exact.txt" "$p/unreadable.txt"; chmod 600 "$p/unreadable.txt"
  chmod 644 "$p"/*.txt "$p/zero-byte.txt"; chmod 600 "$p/unreadable.txt"

  local l=$FX/lists
  printf '%s\0' "$t/plain.txt" "$t/"$'new\nline' "$t/"$'bad\xffutf8' tree/secret "$t/fifo" "$t/missing" > "$l/paths0"
  printf '%s\0' "$t/plain.txt" > "$l/one0"
  printf '%s\0%s' "$t/plain.txt" "$t/secret" > "$l/no-final-zero"
  printf '%s\0\0%s\0' "$t/plain.txt" "$t/secret" > "$l/empty-path"
  printf '\0%s\0' "$t/plain.txt" > "$l/leading-zero"
  printf '' > "$l/empty"
  printf '%s\0' "$t" "$FX/cmp" > "$l/trees0"
  cp "$l/paths0" "$l/unreadable0"; chmod 600 "$l/unreadable0"
  printf '\n%.0s' {1..64} > "$W/enters"
  printf 'x\xff\n%.0s' {1..64} > "$W/odd-input"
  chmod 644 "$l"/* "$W/enters" "$W/odd-input"; chmod 600 "$l/unreadable0"
}

make_locations
make_tree
make_deep
make_compare_tree
make_inputs
chmod 755 "$FX" "$FX/lists" "$FX/pol"

# ---------------------------------------------------------------------------------------------
# Running a case.

# Sets ENV_WORDS to the environment named `$1`, as NAME=value words.
environment() {
  ENV_WORDS=(PATH=/usr/bin:/bin)
  case $1 in
    win) # the Windows-named variables set to folders of the fixture, as a transcript has them
      ENV_WORDS+=("HOME=$FX/home" "SystemRoot=$FX/win" "ProgramFiles=$FX/prog" "TEMP=$FX/tmp" "SystemDrive=C:"
        "USERPROFILE=$FX/home") ;;
    winpaths) # set to Windows paths, which mean nothing here
      ENV_WORDS+=("HOME=$FX/home" 'SystemRoot=C:\Windows' 'ProgramFiles=C:\Program Files' 'TEMP=C:\Temp'
        'SystemDrive=C:' 'USERPROFILE=C:\Users\user') ;;
    unset) # none of them: where Linux keeps each, HOME and TMPDIR in the fixture
      ENV_WORDS+=("HOME=$FX/home" "TMPDIR=$FX/tmp") ;;
    bare) # nothing but PATH: the account database's home, /tmp
      ;;
    xdg) # the XDG variables, names in other letter cases, odd values
      ENV_WORDS+=("HOME=$FX/home" "XDG_CONFIG_HOME=$FX/xdgconf" "XDG_DATA_HOME=$FX/xdgdata"
        "systemroot=$FX//win/./system32/.." "PROGRAMFILES=relative/prog" "Temp=$FX/tmp/build.log" "SystemDrive="
        "UserProfile=$FX/profile dir/with space" "TMPDIR=$FX/tmp") ;;
    backslash) # separators written the Windows way, a missing folder, a Japanese one
      ENV_WORDS+=("HOME=$FX/ho\\me" "SystemRoot=$FX\\win\\system32" "ProgramFiles=$FX/nothing"
        "TEMP=$FX/tunes/日本の曲" "SystemDrive=\\" "USERPROFILE=$FX/tree/locked/inside") ;;
    *) echo "unknown environment $1" >&2; exit 2 ;;
  esac
}

CASES=0
RUN=0
LAST=0
DIFFERING_LABELS=()

# Runs case number `id` with the binary `side` (old or new): USER ENV INPUT ARG...
# OUTPUT (file, pipe, full, closed, tty) and NOFILE (a descriptor limit) come from the caller.
run_side() {
  local side=$1 id=$2 user=$3 envname=$4 input=$5
  shift 5
  local bin=$W/$side/storage-probe dir=$OUT/$side
  local -a drop=()
  [[ $user == nobody ]] && drop=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  environment "$envname"
  local -a command=("${drop[@]}" env -i "${ENV_WORDS[@]}" "$bin" "$@")
  local in_file=/dev/null
  case $input in
    enters) in_file=$W/enters ;;
    odd) in_file=$W/odd-input ;;
    null | closed) ;;
    file:*) in_file=${input#file:} ;;
  esac
  (
    cd "$FX" || exit 2
    [[ -n ${NOFILE:-} ]] && ulimit -n "$NOFILE"
    case ${OUTPUT:-file} in
      file) if [[ $input == closed ]]; then "${command[@]}" <&- >"$dir/$id.out" 2>"$dir/$id.err"
            else "${command[@]}" <"$in_file" >"$dir/$id.out" 2>"$dir/$id.err"; fi ;;
      pipe) "${command[@]}" <"$in_file" 2>"$dir/$id.err" | cat >"$dir/$id.out" ;;
      full) "${command[@]}" <"$in_file" >/dev/full 2>"$dir/$id.err"; : >"$dir/$id.out" ;;
      closed) "${command[@]}" <"$in_file" >&- 2>"$dir/$id.err"; : >"$dir/$id.out" ;;
      tty) # a pseudo-terminal on standard input, output and error (merged by the terminal)
        script -qec "$(printf '%q ' "${command[@]}")" /dev/null <"$in_file" >"$dir/$id.out" 2>"$dir/$id.err" ;;
    esac
  )
  echo "$?" >"$dir/$id.rc"
}

# What legitimately varies between two runs of one binary, made the same on both sides. (None
# has been seen yet; the hook stays so that a difference that is not the program's is kept out.)
normalise() {
  cat "$1"
}

# Shows one case's command.
describe() {
  local id=$1 label=$2 user=$3 envname=$4 input=$5
  shift 5
  printf '[%s] %s: user=%s env=%s stdin=%s output=%s%s\n  storage-probe' "$id" "$label" "$user" "$envname" \
    "$input" "${OUTPUT:-file}" "${NOFILE:+ ulimit -n $NOFILE}"
  local arg
  for arg in "$@"; do
    if ((${#arg} > 200)); then
      printf ' %q...(%d bytes)...%q' "${arg:0:40}" "${#arg}" "${arg: -40}"
    else
      printf ' %q' "$arg"
    fi
  done
  printf '\n'
}

# One case: LABEL USER ENV INPUT ARG..., run with the old binary and then with the new one.
c() {
  local label=$1 user=$2 envname=$3 input=$4
  shift 4
  CASES=$((CASES + 1))
  LAST=$CASES
  if [[ -n ${ONLY:-} && ! $label =~ $ONLY && -z ${ALWAYS:-} ]]; then return; fi
  RUN=$((RUN + 1))
  describe "$CASES" "$label" "$user" "$envname" "$input" "$@" >"$OUT/$CASES.case"
  run_side old "$CASES" "$user" "$envname" "$input" "$@"
  run_side new "$CASES" "$user" "$envname" "$input" "$@"
  local stream differs=0 report=""
  for stream in rc out err; do
    if ! cmp -s <(normalise "$OUT/old/$CASES.$stream") <(normalise "$OUT/new/$CASES.$stream"); then
      differs=1
      report+="  --- $stream differs (old <, new >):"$'\n'
      report+=$(diff -a <(normalise "$OUT/old/$CASES.$stream") <(normalise "$OUT/new/$CASES.$stream") | head -n 40 | cat -v)
      report+=$'\n'
    fi
  done
  if ((differs)); then
    DIFFERING=$((DIFFERING + 1))
    DIFFERING_LABELS+=("$CASES:$label")
    echo "DIFFERENCE $(cat "$OUT/$CASES.case")"
    printf '%s' "$report"
  fi
}

# Keeps what the last case wrote on standard output, from each side, as the baseline `name`.
keep_baseline() {
  cp "$OUT/old/$LAST.out" "$BASE/old/$1"
  cp "$OUT/new/$LAST.out" "$BASE/new/$1"
  chmod 644 "$BASE/old/$1" "$BASE/new/$1"
}

T=$FX/tree
USERS=(root nobody)

# ---------------------------------------------------------------------------------------------
# Baselines, saved by each binary before the compared tree changes.

ALWAYS=1
c baseline-scan-root root win null --json -r --given-only cmp
keep_baseline scan-root.jsonl
c baseline-scan-nobody nobody win null --json -r --given-only "$FX/cmp"
keep_baseline scan-nobody.jsonl
c baseline-scan-as-nobody root win null --as nobody --json -r --given-only --max-depth=1 -x \
  --exclude="$FX/cmp/skip" --only=read,write "$FX/cmp"
keep_baseline scan-as-nobody.jsonl
c baseline-scan-deep root win null --json -r --given-only --exclude="$FX/cmp/skip/" "$FX/cmp" "$FX/cmp/dir"
keep_baseline scan-deep.jsonl
c baseline-report-root root win null --json "$FX/cmp" "$FX/cmp/file1" "$FX/cmp/gone" "$FX/cmp/missing" cmp/to_nobody
keep_baseline report-root.json
c baseline-report-nobody nobody win null --json --given-only "$FX/cmp" "$FX/cmp/to_nobody" "$FX/cmp/locked_later" \
  "$FX/cmp/becomes_dir"
keep_baseline report-nobody.json
c baseline-report-expect root win null --json --expect "$FX/pol/one.txt" "$FX/cmp/file1"
keep_baseline report-expect.json
unset ALWAYS

# Baselines that cannot be used, made from the old binary's.
B=$BASE/old
mkdir -p "$W/broken"
printf 'not json\n' >"$W/broken/garbage"
: >"$W/broken/empty"
mkdir "$W/broken/folder"
jq -c 'if .type == "begin" then .program = "another-program" else . end' "$B/scan-root.jsonl" >"$W/broken/other-program.jsonl"
jq -c 'if .type == "begin" then .schema = 99 else . end' "$B/scan-root.jsonl" >"$W/broken/other-schema.jsonl"
jq -c 'if .type == "begin" then del(.request) else . end' "$B/scan-root.jsonl" >"$W/broken/no-request.jsonl"
jq -c 'if .type == "begin" then .process.uid = 4402 | .process.gid = 4402 | .process.groups = [] else . end' \
  "$B/scan-root.jsonl" >"$W/broken/other-ids.jsonl"
jq -c 'if .type == "begin" then .process.capabilities = [] else . end' "$B/scan-root.jsonl" >"$W/broken/other-caps.jsonl"
{ head -n 3 "$B/scan-root.jsonl"; echo '{"type": "entry", "path": '; tail -n +4 "$B/scan-root.jsonl"; } >"$W/broken/bad-line.jsonl"
head -c -40 "$B/scan-root.jsonl" >"$W/broken/truncated.jsonl"
grep -v '"type":"end"' "$B/scan-root.jsonl" >"$W/broken/no-end.jsonl"
jq -c . "$B/report-root.json" >"$W/broken/report-packed.json"
jq 'del(.request)' "$B/report-root.json" >"$W/broken/report-no-request.json"
chmod -R a+rX "$W/broken"
printf 'x' >"$W/broken/unreadable"; chmod 600 "$W/broken/unreadable"

change_compare_tree

# ---------------------------------------------------------------------------------------------
# The cases.

# --help, --version: as any user, in any environment.
for u in "${USERS[@]}"; do
  for a in --help -h --version -V; do c "help-version" "$u" win null "$a"; done
  c help-with-paths "$u" win null --help "$T" --bogus
  c version-with-json "$u" win null --json --version
done

# Usage errors.
usage_errors=(
  "--bogus" "-z" "-rz" "--json=yes" "--JSON" "--expect" "--expect=" "--files0-from" "--max-depth" "--exclude"
  "--only" "--as" "--compare" "--max-depth=1a|-r|--json|tree" "--max-depth=:|-r|--json|tree"
  "--max-depth=-1|-r|--json|tree" "--max-depth=|-r|--json|tree" "--max-depth=99999999999999999999|-r|--json|tree"
  "--max-depth|1 2|-r|--json|tree" "--only=exec|-r|--json|tree" "--only=read,,write|-r|--json|tree" "--only=|-r|--json|tree"
  "--only=READ|-r|--summary|tree" "--json|--summary" "--expect|pol/one.txt|--summary" "-r" "-r|--expect|pol/one.txt"
  "-r|tree" "-q" "-q|--json|--expect|pol/one.txt" "--quiet|--json" "-q|--summary" "--given-only" "--given-only|tree"
  "--files0-from=lists/paths0" "--expect|-|--files0-from=-" "--expect|-|--expect|-" "--compare|x|--json"
  "--compare|x|tree" "--compare|x|--compare|y" "--compare|x|-r" "--compare|x|--given-only" "--compare|x|--expect|pol/one.txt"
  "--as|nobody|--as|root" "--as|nosuchaccount" "--as|nobody:nosuchgroup" "--as|" "--as|:nogroup" "--as|4294967295"
  "--as|-1" "--max-depth=1|--json|tree" "-x|--summary|tree" "--exclude=tree|--json|tree" "--only=read|--json|tree"
  "--max-depth=1" "--json|--bogus|tree" "--summary|--expect=pol/one.txt" "--compare|x|--as|nobody|--summary"
)
for u in "${USERS[@]}"; do
  for e in "${usage_errors[@]}"; do
    IFS='|' read -r -a words <<<"$e"
    [[ $e == "--as|" ]] && words=(--as "")
    c usage-error "$u" win null "${words[@]}"
  done
done

# The dialogue: Enters fed on standard input, the Windows-named variables set or not.
for u in "${USERS[@]}"; do
  for e in win winpaths unset bare xdg backslash; do
    c dialogue "$u" "$e" enters
  done
  c dialogue-no-input "$u" win null
  c dialogue-input-closed "$u" win closed
  c dialogue-odd-input "$u" win odd
  c dialogue-paths "$u" win enters "$T" tree/plain.txt "$T/"$'new\nline dir' "$T/日本語フォルダ" "$T/a\\b" \
    "$T/fifo" "$T/sock" "$T/null-dev" "$T/loop1" "$T/locked" "$T/nolist" "$T/missing" "" "$T/plain.txt/" \
    "tree/todir/../plain.txt" "$FX/deep" -- "$T/-dash-start" "$T/"$'bad\xffutf8'
  c dialogue-paths-no-input "$u" unset null "$T/dir" "$T/"$'esc\e[31mred'
  OUTPUT=pipe c dialogue-pipe "$u" win enters "$T/dir"
  OUTPUT=full c dialogue-output-full "$u" win enters
  OUTPUT=closed c dialogue-output-closed "$u" win enters
  OUTPUT=tty c dialogue-tty "$u" win null "$T" "$T/"$'esc\e[31mred'
done
c dialogue-as-nobody root win enters --as nobody "$T" "$T/secret"

# Reports (--json) and summaries: every location, then paths given of every kind.
given=("$T" "$T/plain.txt" "$T/secret" "$T/none" "$T/open" "$T/group_only" "$T/nobodys" "$T/locked" "$T/locked/inside"
  "$T/nolist" "$T/nolist/known" "$T/readonly_dir" "$T/nobody_dir" "$T/empty" "$T/fifo" "$T/sock" "$T/null-dev"
  "$T/block-dev" "$T/loop1" "$T/self" "$T/dangling" "$T/tofile" "$T/todir" "$T/outside" "$T/up/up/dir" "$T/hardlink"
  "$T/immutable" "$T/appendonly" "$T/mnt_tmpfs" "$T/mnt_ro" "$T/mnt_ro/in/file" "$T/"$'new\nline'
  "$T/"$'new\nline dir' "$T/"$'bad\xffutf8' "$T/"$'\xe6\x97' "$T/back\\slash" "$T/a\\b" "$T/日本語フォルダ"
  "$T/日本語フォルダ/曲.flac" "$T/"$'e\xcc\x81' "$T/"$'esc\e[31mred' "$T/"$'bidi\xe2\x80\xaeevil' "$T/ leading space"
  "$T/trailing space " "$T/"$'tab\there' "$T/"$'cr\rhere' "$T/$(printf 'n%.0s' {1..255})" "$T/missing" "$T/missing/x"
  "" "tree" "tree/plain.txt" "./tree//dir/./sub" "tree/todir/../plain.txt" "tree/plain.txt/" "tree/dir/" "tree\\dir"
  'C:\Windows' "$T/locked/inside/file" "$T/loop1/x" "/dev/null" "/dev/zero" "/" "." ".." "$LONG_4095" "$LONG_4096"
  "$LONG_LOOP" "$FX/deep")
for u in "${USERS[@]}"; do
  for mode in --json --summary; do
    for e in win unset winpaths xdg backslash bare; do c "$mode-locations" "$u" "$e" null "$mode"; done
    c "$mode-given" "$u" win null "$mode" "${given[@]}" -- "$T/-dash-start"
    c "$mode-given-only" "$u" win null "$mode" --given-only "$T/plain.txt" "$T/missing" "$T/fifo"
    # A proc mount: its entries are processes, so its listing (--json) is not the same twice.
    [[ $mode == --summary ]] && c "$mode-given-proc" "$u" win null "$mode" --given-only "$T/mnt_proc" /proc
    c "$mode-given-only-nothing" "$u" win null "$mode" --given-only
    c "$mode-files0" "$u" win null "$mode" --files0-from=lists/paths0 "$T/open"
    c "$mode-files0-stdin" "$u" win file:"$FX/lists/paths0" "$mode" --given-only --files0-from=- "$T/open"
    for l in one0 no-final-zero empty-path leading-zero empty unreadable0 missing0; do
      c "$mode-files0-$l" "$u" win null "$mode" --given-only --files0-from "lists/$l"
    done
    c "$mode-files0-folder" "$u" win null "$mode" --given-only --files0-from="$FX/lists"
    OUTPUT=pipe c "$mode-pipe" "$u" win null "$mode" "$T" "$T/"$'new\nline'
    OUTPUT=full c "$mode-output-full" "$u" win null "$mode" "$T"
    OUTPUT=closed c "$mode-output-closed" "$u" win null "$mode" "$T"
    OUTPUT=tty c "$mode-tty" "$u" win null "$mode" --given-only "$T" "$T/"$'esc\e[31mred' "$T/"$'bidi\xe2\x80\xaeevil' \
      "$T/"$'new\nline' "$T/"$'bad\xffutf8' "$T/"$'e\xcc\x81' "$T/日本語フォルダ"
  done
done

# Scans (-r), with every scan option.
for u in "${USERS[@]}"; do
  for mode in --json --summary; do
    c "$mode-scan" "$u" win null "$mode" -r "$T"
    c "$mode-scan-relative" "$u" win null "$mode" --recursive tree cmp
    c "$mode-scan-given-only" "$u" win null "$mode" -r --given-only "$T" "$T/plain.txt" "$T/missing" "$T/loop1" "$T/todir"
    for d in 0 1 2 3; do c "$mode-scan-max-depth" "$u" win null "$mode" -r --given-only --max-depth=$d "$T"; done
    c "$mode-scan-max-depth-apart" "$u" win null "$mode" -r --given-only --max-depth 1 "$T"
    c "$mode-scan-x" "$u" win null "$mode" -r --given-only -x "$T"
    c "$mode-scan-one-file-system" "$u" win null "$mode" -r --given-only --one-file-system "$T" "$T/mnt_tmpfs"
    c "$mode-scan-exclude" "$u" win null "$mode" -r --given-only --exclude="$T/dir" --exclude "$T/locked/" \
      --exclude="$T/"$'new\nline dir' --exclude=tree/nolist "$T"
    c "$mode-scan-exclude-root" "$u" win null "$mode" -r --given-only --exclude="$T" "$T"
    for o in read list write read,write list,write read,list,write write,read; do
      c "$mode-scan-only" "$u" win null "$mode" -r --given-only --only=$o "$T"
    done
    c "$mode-scan-all-options" "$u" win null "$mode" -r --given-only -x --max-depth=2 --exclude="$T/dir/sub" \
      --only=read,write "$T" "$FX/cmp"
    c "$mode-scan-files0" "$u" win null "$mode" -r --given-only --files0-from=lists/trees0
    c "$mode-scan-files0-stdin" "$u" win file:"$FX/lists/trees0" "$mode" -r --given-only --files0-from=-
    c "$mode-scan-deep" "$u" win null "$mode" -r --given-only "$FX/deep"
    c "$mode-scan-home" "$u" win null "$mode" -r "$FX/home" "$FX/tmp"
    c "$mode-scan-objects" "$u" win null "$mode" -r --given-only "$T/fifo" "$T/sock" "$T/null-dev" "$T/self" \
      "$T/plain.txt/" "" "$T/locked/inside" "$T/"$'bad\xffutf8' "$LONG_4096"
    c "$mode-scan-dev" "$u" win null "$mode" -r --given-only --max-depth=1 --exclude=/dev/shm --exclude=/dev/pts \
      --exclude=/dev/mqueue /dev/null /dev/pts
    NOFILE=12 c "$mode-scan-few-descriptors" "$u" win null "$mode" -r --given-only "$FX/deep"
    OUTPUT=pipe c "$mode-scan-pipe" "$u" win null "$mode" -r --given-only "$T"
    OUTPUT=full c "$mode-scan-output-full" "$u" win null "$mode" -r --given-only "$T"
    OUTPUT=tty c "$mode-scan-tty" "$u" win null "$mode" -r --given-only "$T"
  done
done

# Expectations.
for u in "${USERS[@]}"; do
  for p in exact trees trees-unknown one two empty no-final-newline crlf invalid-utf8 bad-right bad-verb no-path \
    mid-stars trailing-blank zero-byte exclude-nothing relative-tree unreadable; do
    c "expect-$p" "$u" win null --expect "pol/$p.txt"
    c "expect-$p-json" "$u" win null --json --expect="$FX/pol/$p.txt"
  done
  c expect-missing-file "$u" win null --expect pol/missing.txt
  c expect-folder "$u" win null --expect pol
  c expect-quiet "$u" win null -q --expect pol/exact.txt
  c expect-quiet-held "$u" win null --quiet --expect pol/one.txt
  c expect-quiet-malformed "$u" win null -q --expect pol/bad-right.txt
  c expect-stdin "$u" win file:"$FX/pol/exact.txt" --expect -
  c expect-stdin-json "$u" win file:"$FX/pol/trees.txt" --json --expect=-
  c expect-several "$u" win null --expect pol/one.txt --expect pol/two.txt --expect=pol/exact.txt
  c expect-several-stdin "$u" win file:"$FX/pol/two.txt" --expect pol/one.txt --expect - --json
  c expect-several-malformed "$u" win null --expect pol/one.txt --expect pol/mid-stars.txt
  c expect-same-twice "$u" win null --expect pol/one.txt --expect pol/one.txt
  c expect-given-only "$u" win null --given-only --expect pol/exact.txt "$T/open"
  c expect-given-only-json "$u" win null --json --given-only --expect pol/trees.txt
  c expect-paths "$u" win null --expect pol/one.txt "$T/plain.txt" "$T/missing"
  c expect-files0 "$u" win null --expect pol/one.txt --files0-from=lists/paths0
  c expect-files0-stdin "$u" win file:"$FX/lists/paths0" --json --expect pol/two.txt --files0-from -
  c expect-home-unset "$u" bare null --expect pol/exact.txt
  c expect-home-other "$u" backslash null --expect pol/exact.txt
done

# --as, as root: any mode becomes another account first.
for a in nobody nobody:nogroup 65534 65534:65534 nobody:root 4402 4402:4402 root daemon:nogroup; do
  c as-summary root win null --as "$a" --summary "$T/secret" "$T/nobodys" "$FX/home/secret.txt"
done
c as-json root win null --as nobody --json "$T" "$T/secret"
c as-json-unset root unset null --json --as=nobody
c as-scan root win null --as nobody --json -r --given-only "$T"
c as-scan-summary root win null --summary -r --given-only --as nobody:nogroup "$T"
c as-expect root win null --as nobody --expect pol/exact.txt
c as-expect-trees root win null --as nobody --json --expect pol/trees.txt
c as-files0-unreadable root win null --as nobody --summary --files0-from=lists/unreadable0
c as-nobody-by-nobody nobody win null --as nobody --summary
c as-root-by-nobody nobody win null --as root --summary

# Comparisons: the tree has changed since the baselines were saved, by the old binary and by
# the new.
for side in old new; do
  for b in scan-root.jsonl scan-nobody.jsonl scan-as-nobody.jsonl scan-deep.jsonl report-root.json \
    report-nobody.json report-expect.json; do
    for u in "${USERS[@]}"; do
      c "compare-$side-$b" "$u" win null --compare "$BASE/$side/$b"
    done
    c "compare-$side-$b-stdin" root win file:"$BASE/$side/$b" --compare -
    c "compare-$side-$b-as" root win null --as nobody --compare="$BASE/$side/$b"
  done
  c "compare-$side-other-env" root bare null --compare "$BASE/$side/report-root.json"
done
for f in garbage empty folder missing unreadable other-program.jsonl other-schema.jsonl no-request.jsonl \
  other-ids.jsonl other-caps.jsonl bad-line.jsonl truncated.jsonl no-end.jsonl report-packed.json \
  report-no-request.json; do
  for u in "${USERS[@]}"; do
    c "compare-broken-$f" "$u" win null --compare "$W/broken/$f"
  done
done
OUTPUT=pipe c compare-pipe root win null --compare "$BASE/old/scan-root.jsonl"
OUTPUT=full c compare-output-full root win null --compare "$BASE/old/scan-root.jsonl"

# ---------------------------------------------------------------------------------------------

echo "$RUN cases run (of $CASES), $DIFFERING differing, in $((SECONDS - START_SECONDS)) s (old: $OLD_SOURCE, new: $NEW_SOURCE)"
if ((DIFFERING)); then
  printf '  %s\n' "${DIFFERING_LABELS[@]}"
  exit 1
fi
exit 0
