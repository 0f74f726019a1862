/*
 * Tests for turning app container names into SIDs and SIDs back into profile folders. SidTextFor
 * derives a SID, renders it as text and releases both blocks, while IsAppContainerSidText checks
 * the text's shape. The tests cover four things: one SID per name in any letter case, SIDs that
 * stay fixed across releases, and names the platform refuses. They also check the lookup of a
 * SID's folder under XDG_DATA_HOME/Packages, and deallocators that accept only their own live
 * blocks. LiveObjectCount confirms the derivations leave nothing allocated.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/common/live_objects.h"
#include "platform/security.h"
#include "platform/unique_allocation.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"

namespace {

// Returns empty text when derivation fails, which RefusesNamesThePlatformWouldRefuse checks for.
// The returned wstring is built from `text` before the two owners are destroyed, so the SID goes
// back through FreeSid and the text through LocalFree only after the copy.
std::wstring SidTextFor(const wchar_t* name) {
  PSID sid = nullptr;
  if (FAILED(DeriveAppContainerSidFromAppContainerName(name, &sid))) return L"";
  const SidAllocation ownedSid(sid);
  PWSTR text = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(sid, &text));
  const LocalAllocation<> ownedText(text);
  return text ? text : L"";
}

// True for "S-1-15-2-" followed by seven decimal 32-bit numbers separated by "-".
bool IsAppContainerSidText(std::wstring_view text) {
  if (!text.starts_with(L"S-1-15-2-")) return false;
  // Nine is the length of "S-1-15-2-".
  text.remove_prefix(9);
  int groups = 0;
  while (!text.empty()) {
    std::size_t digits = 0;
    while (digits < text.size() && std::iswdigit(text[digits])) ++digits;
    // A group needs at least one digit and must fit in 32 bits, so "99999999999" is rejected. A
    // run too long for wcstoull saturates and is rejected too.
    if (digits == 0 || std::wcstoull(std::wstring(text.substr(0, digits)).c_str(), nullptr, 10) > 0xFFFFFFFFu) {
      return false;
    }
    ++groups;
    text.remove_prefix(digits);
    // A '-' must be followed by another group, so a trailing dash fails. The bare prefix ends with
    // zero groups and also fails.
    if (!text.empty()) {
      if (text.front() != L'-') return false;
      text.remove_prefix(1);
      if (text.empty()) return false;
    }
  }
  return groups == 7;
}

TEST(AppContainer, DerivesOneSidPerNameWhateverItsLetterCase) {
  // Each SidTextFor call frees what it allocated, so the count must return to this value.
  const std::size_t live = LiveObjectCount();
  const std::wstring sid = SidTextFor(L"Quorvendal");
  EXPECT_TRUE(IsAppContainerSidText(sid)) << sid;
  EXPECT_EQ(SidTextFor(L"quorvendal"), sid);
  EXPECT_EQ(SidTextFor(L"QUORVENDAL"), sid);
  EXPECT_NE(SidTextFor(L"Quorvendal2"), sid);
  EXPECT_NE(SidTextFor(L"Other.App_1-x"), sid);
  EXPECT_EQ(LiveObjectCount(), live);
}

// A profile's SID must never change between releases: folders found by SID would be lost. These
// are the first 28 bytes of the SHA-256 digest of the lower-case name, as seven little-endian
// sub-authorities.
TEST(AppContainer, DerivesTheSameSidsAsEveryEarlierRelease) {
  struct Case {
    const wchar_t* name;
    const wchar_t* sid;
  };
  for (const Case& c : {
           Case{L"Quorvendal",
                L"S-1-15-2-3973059863-2983976665-2124732560-1194364677-3704533255-2909856285-2313360799"},
           Case{L"Other.App_1-x",
                L"S-1-15-2-2589933936-1911993330-1697104742-3190474491-1147801706-2707419214-3657559334"},
           Case{L"a", L"S-1-15-2-310482890-3401391050-3006382842-1306272666-4176447143-1917746196-2239201465"},
       }) {
    EXPECT_EQ(SidTextFor(c.name), c.sid) << c.name;
  }
}

TEST(AppContainer, RefusesNamesThePlatformWouldRefuse) {
  for (const std::wstring& name : {std::wstring(), std::wstring(65, L'a'), std::wstring(L"a b"),
                                  std::wstring(L"a/b"), std::wstring(L"アプリ")}) {
    // The nonzero start value shows that a refusal writes nullptr rather than leaving the output
    // untouched.
    PSID sid = reinterpret_cast<PSID>(1);
    EXPECT_EQ(DeriveAppContainerSidFromAppContainerName(name.c_str(), &sid), E_INVALIDARG) << name;
    EXPECT_EQ(sid, nullptr);
  }
  // 64 letters are accepted while 65 are refused, which puts the length limit exactly between
  // them.
  EXPECT_NE(SidTextFor(std::wstring(64, L'a').c_str()), L"");
}

TEST(AppContainer, ConvertingANullSidFails) {
  PWSTR text = reinterpret_cast<PWSTR>(1);
  EXPECT_FALSE(ConvertSidToStringSidW(nullptr, &text));
}

class AppContainerFolderTest : public testing::Test {
 protected:
  // Points profile lookups at this test's own scratch directory.
  void SetUp() override { environment_.Set("XDG_DATA_HOME", data_.path()); }

  // Writes `*path` only when a folder came back, so a failing lookup leaves it as it was. The
  // returned block goes back through CoTaskMemFree.
  HRESULT FolderFor(const std::wstring& sid, std::wstring* path) {
    PWSTR found = nullptr;
    const HRESULT hr = GetAppContainerFolderPath(sid.c_str(), &found);
    const CoTaskAllocation<> owned(found);
    if (found) *path = found;
    return hr;
  }

  ScratchDir data_;
  ScopedEnvironment environment_;
};

// Without the exact name, another letter case; of several, the first in byte order, whatever
// order the folder lists them in.
TEST_F(AppContainerFolderTest, FindsTheProfileWhoseNameDerivesTheSidInAnyLetterCase) {
  const struct {
    std::vector<std::string> profiles;
    std::wstring found;
  } cases[] = {
      {{"quorvendal"}, L"quorvendal"},
      // Letter cases no test derives a SID from, which would make them a name looked for first.
      {{"quorVendal", "qUORVENDAL", "QuorvendaL"}, L"QuorvendaL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    // Each case gets a fresh directory, so the profiles of earlier cases cannot affect the result.
    ScratchDir data;
    environment_.Set("XDG_DATA_HOME", data.path());
    // A profile whose name does not derive the SID, present in every case.
    data.MakeDir("Packages/other.app/AC");
    for (const std::string& profile : c.profiles) data.MakeDir("Packages/" + profile + "/AC");
    std::wstring path;
    ASSERT_EQ(FolderFor(SidTextFor(L"Quorvendal"), &path), S_OK);
    // The expected path widens each byte on its own, which holds only for ASCII scratch paths.
    EXPECT_EQ(path, std::wstring(data.path().begin(), data.path().end()) + L"/Packages/" + c.found + L"/AC");
  }
}

TEST_F(AppContainerFolderTest, TheExactNameWinsOverAnotherLetterCase) {
  data_.MakeDir("Packages/QUORVENDAL/AC");  // sorts first, and derives the same SID
  data_.MakeDir("Packages/Quorvendal/AC");
  std::wstring path;
  ASSERT_EQ(FolderFor(SidTextFor(L"Quorvendal"), &path), S_OK);
  EXPECT_EQ(path, std::wstring(data_.path().begin(), data_.path().end()) + L"/Packages/Quorvendal/AC");
}

TEST_F(AppContainerFolderTest, FailsWithoutAMatchingProfileOrAnAppContainerSid) {
  data_.MakeDir("Packages/other.app/AC");
  std::wstring path;
  EXPECT_TRUE(FAILED(FolderFor(SidTextFor(L"Quorvendal"), &path)));
  // The three SIDs here are outside the app container prefix, one group too many, and a group over
  // 32 bits.
  EXPECT_EQ(FolderFor(L"S-1-5-18", &path), E_INVALIDARG);
  EXPECT_EQ(FolderFor(SidTextFor(L"Quorvendal") + L"-1", &path), E_INVALIDARG);
  EXPECT_EQ(FolderFor(L"S-1-15-2-1-2-3-4-5-6-99999999999", &path), E_INVALIDARG);
  // No failing lookup wrote a path.
  EXPECT_TRUE(path.empty());
}

// A derived SID belongs to FreeSid alone. Each EXPECT_DEATH runs in a child process, so the SID is
// still live here for the FreeSid call after them.
TEST(AppContainerDeathTest, EachDeallocatorTakesOnlyItsOwnBlocksAndOnlyOnce) {
  PSID sid = nullptr;
  ASSERT_EQ(DeriveAppContainerSidFromAppContainerName(L"Quorvendal", &sid), S_OK);
  EXPECT_DEATH(LocalFree(sid), "LocalFree.*another deallocator");
  EXPECT_DEATH(CoTaskMemFree(sid), "CoTaskMemFree.*another deallocator");
  FreeSid(sid);
  EXPECT_DEATH(FreeSid(sid), "FreeSid.*not a live block");
  int stack_value = 0;
  EXPECT_DEATH(LocalFree(&stack_value), "not a live block");
}

}  // namespace
