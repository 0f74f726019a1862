#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "platform/crt.h"
#include "platform/host_text.h"

namespace {

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

errno_t _wdupenv_s(wchar_t** buffer, std::size_t* count, const wchar_t* name) {
  if (!buffer || !name) return EINVAL;
  *buffer = nullptr;
  if (count) *count = 0;
  const std::wstring_view wanted(name);
  try {
    for (char** entry = environ; entry && *entry; ++entry) {
      const std::string_view text(*entry);
      const std::size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      if (!SameNameIgnoringCase(WideFromHostBytes(text.substr(0, equals)), wanted)) continue;
      const std::wstring value = WideFromHostBytes(text.substr(equals + 1));
      auto* copy = static_cast<wchar_t*>(std::malloc((value.size() + 1) * sizeof(wchar_t)));
      if (!copy) return ENOMEM;
      std::wmemcpy(copy, value.c_str(), value.size() + 1);
      *buffer = copy;
      if (count) *count = value.size() + 1;
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return 0;
}
