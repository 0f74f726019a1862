// The C runtime's services on this host: the process's arguments as wide text, the environment
// lookup, and the standard streams' descriptors. The streams themselves live in crt_console.cpp.
#include "platform/crt.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/common/host_text.h"
#include "platform/posix/common/process_end.h"

int __argc = 0;
wchar_t** __wargv = nullptr;

namespace {

using platform_posix::WideFromHostBytes;

struct WideArguments {
  std::vector<std::wstring> texts;
  std::vector<wchar_t*> pointers;
};

// Built on first use, so that it exists whatever the order of the process's initialisation.
WideArguments& TheArguments() {
  static WideArguments arguments;
  return arguments;
}

void ConvertArguments(int argc, char** argv, char**) {
  if (argc <= 0 || !argv) return;
  WideArguments& arguments = TheArguments();
  for (int i = 0; i < argc && argv[i]; ++i) arguments.texts.push_back(platform_posix::WideFromHostBytes(argv[i]));
  for (std::wstring& text : arguments.texts) arguments.pointers.push_back(text.data());
  arguments.pointers.push_back(nullptr);
  __argc = static_cast<int>(arguments.texts.size());
  __wargv = arguments.pointers.data();
}

[[gnu::used, gnu::section(".init_array")]] void (*const convert_arguments)(int, char**, char**) = ConvertArguments;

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
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (!SameNameIgnoringAsciiCase(WideFromHostBytes(text.substr(0, equals)), wanted)) continue;
    const std::wstring value = WideFromHostBytes(text.substr(equals + 1));
    auto* copy = static_cast<wchar_t*>(std::malloc((value.size() + 1) * sizeof(wchar_t)));
    if (!copy) throw std::bad_alloc();
    std::wmemcpy(copy, value.c_str(), value.size() + 1);
    *buffer = copy;
    if (count) *count = value.size() + 1;
    return 0;
  }
  return 0;
}

int _fileno(std::FILE* stream) { return fileno(stream); }
int _isatty(int fd) { return isatty(fd); }

errno_t _wfopen_s(std::FILE** file, const wchar_t* name, const wchar_t* mode) {
  if (!file) return EINVAL;
  *file = nullptr;
  if (!name || !mode) return EINVAL;
  const std::optional<std::string> host = platform_posix::HostBytesFromWide(name);
  const std::optional<std::string> host_mode = platform_posix::HostBytesFromWide(mode);
  if (!host || !host_mode || host->empty()) return host && host->empty() ? ENOENT : EINVAL;
  std::string flags = *host_mode;
  if (flags.find('e') == std::string::npos) flags.push_back('e');  // never inherited by a child
  *file = std::fopen(host->c_str(), flags.c_str());
  return *file ? 0 : errno;
}

errno_t _wcserror_s(wchar_t* buffer, std::size_t count, int error) {
  if (!buffer || count == 0) return EINVAL;
  const std::wstring text = WideFromHostBytes(platform_posix::ErrorDescription(error));
  const std::size_t length = std::min(text.size(), count - 1);
  text.copy(buffer, length);
  buffer[length] = L'\0';
  return 0;
}
