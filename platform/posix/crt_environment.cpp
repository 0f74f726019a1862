/*
 * Looks up an environment variable by wide name and hands back a malloc'd wide copy of its value.
 * Each environ entry is split at its first '=', its name is decoded from host bytes and compared
 * with only ASCII letters folded, and the first match's value is decoded and copied.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string_view>

#include "platform/crt.h"
#include "platform/posix/host_text.h"

namespace {

using platform_posix::WideFromHostBytes;


constexpr wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

// Only ASCII letters fold: full Unicode case mapping would take "ſystemroot" (long s) or
// "PROGRAMFıLES" (dotless i) for SystemRoot and ProgramFiles.
bool SameNameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

errno_t _wdupenv_s(wchar_t** buffer, std::size_t* count, const wchar_t* name) {
  if (!buffer || !name) return EINVAL;
  *buffer = nullptr;
  if (count) *count = 0;
  const std::wstring_view wanted(name);
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    // The first '=' splits name from value, so a value may itself hold '='; an entry with none is
    // skipped.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (!SameNameIgnoringAsciiCase(WideFromHostBytes(text.substr(0, equals)), wanted)) continue;
    const std::wstring value = WideFromHostBytes(text.substr(equals + 1));
    auto* copy = static_cast<wchar_t*>(std::malloc((value.size() + 1) * sizeof(wchar_t)));
    if (!copy) throw std::bad_alloc();
    std::wmemcpy(copy, value.c_str(), value.size() + 1);
    *buffer = copy;
    // The count includes the terminator: "HOME=/root" gives 5 units and a count of 6.
    if (count) *count = value.size() + 1;
    return 0;
  }
  // No match still returns success, with *buffer null and *count 0.
  return 0;
}
