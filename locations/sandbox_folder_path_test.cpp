/*
 * Tests GetSandboxFolderPath against a scripted double of the security services. The double
 * records each platform call in `calls` and counts unreleased allocations in `outstanding`. Each
 * case resets the double and scripts results, then checks the returned flag, the path and the
 * exact call sequence. That sequence pins the release order: folder path, SID text, then SID.
 */
#include "locations/sandbox_folder_path.h"

#include <gtest/gtest.h>

#include "tests/doubles/counting_security.h"

namespace {

using counting_security::calls;
using Calls = std::vector<std::string>;

class SandboxFolderPathTest : public testing::Test {
 protected:
  void SetUp() override { counting_security::Reset(); }
  // After every test, every allocation the double handed out must have been released.
  void TearDown() override { EXPECT_EQ(counting_security::outstanding, 0); }
};

TEST_F(SandboxFolderPathTest, EachFailingStepLeavesThePathAndReleasesWhatWasMade) {
  // Each case makes exactly one step fail. When derivation fails, the empty SID reaches conversion
  // as null and nothing is freed afterwards.
  const struct {
    const char* name;
    HRESULT derive;
    BOOL convert;
    HRESULT folder;
    Calls expected;
  } cases[] = {
      {"derivation fails", E_INVALIDARG, TRUE, S_OK, {"Derive", "Convert(null)"}},
      {"conversion fails", S_OK, FALSE, S_OK, {"Derive", "Convert", "FreeSid"}},
      {"folder path fails", S_OK, TRUE, HRESULT_FROM_WIN32(ERROR_NOT_FOUND),
       {"Derive", "Convert", "GetFolder", "LocalFree", "FreeSid"}},
  };
  for (const auto& c : cases) {
    // Both an empty and a non-empty starting path must come back unchanged.
    for (const std::wstring& before : std::vector<std::wstring>{L"", L"kept text"}) {
      counting_security::Reset();
      counting_security::script.derive_result = c.derive;
      counting_security::script.convert_result = c.convert;
      counting_security::script.folder_result = c.folder;
      std::wstring path = before;
      EXPECT_FALSE(GetSandboxFolderPath(DeriveSandboxSid(), path)) << c.name;
      EXPECT_EQ(path, before) << c.name;
      EXPECT_EQ(calls, c.expected) << c.name;
      EXPECT_EQ(counting_security::outstanding, 0) << c.name;
    }
  }
}

TEST_F(SandboxFolderPathTest, SuccessFillsThePathAndReleasesInReverseOrderBeforeReturning) {
  const struct {
    const char* name;
    HRESULT derive;
    std::wstring folder;
  } cases[] = {
      {"plain success", S_OK, L"/home/u/.local/share/Packages/Quorvendal/AC"},
      {"positive success code", S_FALSE, L"/p/AC"},
      {"empty platform path", S_OK, L""},
  };
  // S_FALSE checks that a positive code counts as success. An empty platform path still returns
  // true and replaces "old" with empty text.
  for (const auto& c : cases) {
    counting_security::Reset();
    counting_security::script.derive_result = c.derive;
    counting_security::script.folder_path = c.folder;
    std::wstring path = L"old";
    EXPECT_TRUE(GetSandboxFolderPath(DeriveSandboxSid(), path)) << c.name;
    EXPECT_EQ(path, c.folder) << c.name;
    EXPECT_EQ(calls, (Calls{"Derive", "Convert", "GetFolder", "CoTaskMemFree", "LocalFree", "FreeSid"})) << c.name;
  }
}

TEST_F(SandboxFolderPathTest, TheCallerKeepingAnOwnerDelaysOnlyTheSid) {
  // This copy keeps a second owner, so the function's reset of its own copy does not free the SID.
  SandboxSid sid = DeriveSandboxSid();
  std::wstring path;
  EXPECT_TRUE(GetSandboxFolderPath(sid, path));
  EXPECT_EQ(calls, (Calls{"Derive", "Convert", "GetFolder", "CoTaskMemFree", "LocalFree"}));
  sid.reset();
  // FreeSid runs only once the last owner lets go.
  EXPECT_EQ(calls.back(), "FreeSid");
}

TEST_F(SandboxFolderPathTest, AnExceptionWhileFillingThePathStillReleasesEverythingInReverseOrder) {
  counting_security::script.folder_path = std::wstring(L"/home/u/.local/share/Packages/Quorvendal/AC");
  // The path copy throws, and the owners still release every allocation in order while `path`
  // keeps "x".
  counting_security::script.throw_on_next_large_allocation = true;
  std::wstring path = L"x";
  EXPECT_THROW(GetSandboxFolderPath(DeriveSandboxSid(), path), std::bad_alloc);
  EXPECT_EQ(calls, (Calls{"Derive", "Convert", "GetFolder", "CoTaskMemFree", "LocalFree", "FreeSid"}));
  EXPECT_EQ(path, L"x");
}

}  // namespace
