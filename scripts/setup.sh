# Installs what building and testing storage-probe needs, when it is missing, on a Debian host.
# Sourced by run.sh and test.sh.

# To build and run the program (nettle for the SHA-256 the profile SIDs are derived from, found
# through pkg-config; nlohmann's JSON library to read a baseline back for --compare).
required_packages=(g++ cmake make pkgconf libboost-dev nettle-dev nlohmann-json3-dev util-linux)
# To test it: GoogleTest, the sandbox, memory checks, the fuzzers, the manual page, a JSON reader
# that is not the writer and the checker of every report against doc/report.schema.json, GNU
# time for a run's peak memory, a Japanese locale's sources and messages (localedef and the C
# library's translations), to show that messages stay English under it, and jq, which the
# README's examples use.
test_packages=(libgtest-dev bubblewrap valgrind clang libclang-rt-14-dev mandoc man-db python3 python3-jsonschema time
               locales libc-l10n jq)

missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$package"
  done
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build DIR [CMAKE_ARGS...]: configures once, then builds incrementally.
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
