// The path normaliser never crashes, and what it gives is absolute, has no "." or ".." segment,
// no doubled or trailing separator, no backslash, and is its own normal form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/common/host_path.h"
#include "platform/posix/common/host_text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Half the inputs are read as UTF-8 (separators and dots are likely), half as raw wide units.
  std::wstring path;
  if (size > 0 && data[0] & 1) {
    path.resize((size - 1) / sizeof(wchar_t));
    std::memcpy(path.data(), data + 1, path.size() * sizeof(wchar_t));
  } else {
    path = platform_posix::WideFromHostBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  const std::optional<std::wstring> normal = platform_posix::NormaliseAbsolutePath(path);
  if (!normal) return 0;
  const std::wstring& p = *normal;
  Check(!p.empty() && p.front() == L'/');
  Check(p == L"/" || p.back() != L'/');
  Check(p.find(L"//") == std::wstring::npos);
  Check(p.find(L'\\') == std::wstring::npos);
  Check(p.find(L'\0') == std::wstring::npos);
  for (std::size_t start = 1; start < p.size();) {
    std::size_t end = p.find(L'/', start);
    if (end == std::wstring::npos) end = p.size();
    const std::wstring_view segment(p.data() + start, end - start);
    Check(segment != L"." && segment != L"..");
    start = end + 1;
  }
  Check(platform_posix::NormaliseAbsolutePath(p) == p);
  return 0;
}
