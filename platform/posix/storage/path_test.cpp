#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/common/found_paths.h"
#include "platform/unique_allocation.h"

namespace {

// What PathAllocCanonicalize gave for `path`: the text, or "refused".
std::wstring Canonical(PCWSTR path) {
  PWSTR out = reinterpret_cast<PWSTR>(1);  // no value a call leaves there
  const HRESULT result = PathAllocCanonicalize(path, 0, &out);
  const LocalAllocation<> owned(out);
  if (result == E_INVALIDARG && out == nullptr) return L"refused";
  return SUCCEEDED(result) && out ? std::wstring(out) : L"unexpected";
}

// The lookup's form: both separators, "." and ".." lexically, no trailing separator; a path
// the layer found on the host itself keeps its "\" as a byte of a name; a path with no host
// meaning is refused.
TEST(PathAllocCanonicalize, GivesTheFormAFolderLookupOpens) {
  platform_posix::RememberFoundPath(L"/home/we\\ird");
  const struct {
    PCWSTR path;
    std::wstring canonical;
  } cases[] = {
      {L"/x//y/./z/..", L"/x/y"},
      {L"\\x\\y\\", L"/x/y"},
      {L"/..", L"/"},
      {L"/home/we\\ird", L"/home/we\\ird"},     // found on the host: exactly that text
      {L"/home/we\\ird/", L"/home/we/ird"},     // any other text: "\" separates
      {L"relative", L"refused"},
      {L"", L"refused"},
      {L"C:\\x", L"refused"},
      {nullptr, L"refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path ? std::string(c.path, c.path + std::wcslen(c.path)) : "(null)");
    EXPECT_EQ(Canonical(c.path), c.canonical);
  }
}

}  // namespace
