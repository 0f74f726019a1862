#include "platform/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/unique_allocation.h"
#include "tests/doubles/scratch_dir.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Makes `folder` the process's current directory; puts back the one it found on destruction.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& folder) {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer)) saved_ = buffer;
    entered_ = chdir(folder.c_str()) == 0;
  }
  ~ScopedWorkingDirectory() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << saved_;
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  bool entered() const { return entered_; }

 private:
  std::string saved_;
  bool entered_ = false;
};

// What one GetFullPathNameW with room enough gave: the text, or 0 and the last error.
struct Full {
  std::optional<std::wstring> path;
  std::optional<std::wstring> filePart;  // the text from where filePart points
  DWORD error = ERROR_SUCCESS;
  friend bool operator==(const Full&, const Full&) = default;
};

std::ostream& operator<<(std::ostream& out, const Full& full) {
  const auto narrow = [](const std::optional<std::wstring>& text) {
    return text ? std::string(text->begin(), text->end()) : std::string("(null)");
  };
  return out << narrow(full.path) << ", file part " << narrow(full.filePart) << ", error " << full.error;
}

Full FullPathOf(PCWSTR path) {
  std::vector<wchar_t> buffer(PATH_MAX, L'#');
  LPWSTR file_part = buffer.data() + 1;  // no value a call leaves there
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), &file_part);
  if (length == 0) {
    EXPECT_EQ(file_part, nullptr);
    return {std::nullopt, std::nullopt, GetLastError()};
  }
  const std::wstring text(buffer.data());
  EXPECT_EQ(text.size(), length);
  return {text, file_part ? std::optional<std::wstring>(file_part) : std::nullopt, ERROR_SUCCESS};
}

Full Joined(const std::wstring& path, const std::wstring& file_part) { return {path, file_part, ERROR_SUCCESS}; }
Full Refused(DWORD error) { return {std::nullopt, std::nullopt, error}; }

// A relative path is joined to the current directory, "/" and "\" both separating in it; an
// absolute one stands alone; either is normalised. A path with no host meaning is refused.
TEST(GetFullPathNameW, JoinsARelativePathToTheCurrentDirectory) {
  ScratchDir dir;
  const std::string work = dir.MakeDir("work");
  ScopedWorkingDirectory in(work);
  ASSERT_TRUE(in.entered());
  const std::wstring w = Wide(work);
  const std::wstring parent = Wide(dir.path());
  const std::wstring work_name = L"work";
  const struct {
    PCWSTR path;
    Full full;
  } cases[] = {
      {L"a/b", Joined(w + L"/a/b", L"b")},
      {L"a\\b", Joined(w + L"/a/b", L"b")},
      {L"a\\\\b\\", Joined(w + L"/a/b", L"b")},
      {L"../x", Joined(parent + L"/x", L"x")},
      {L"..\\x", Joined(parent + L"/x", L"x")},
      {L"./", Joined(w, work_name)},
      {L".", Joined(w, work_name)},
      {L"a/./b/../c", Joined(w + L"/a/c", L"c")},
      {L"/x//y/..", Joined(L"/x", L"x")},
      {L"\\x", Joined(L"/x", L"x")},
      {L"\\x\\y", Joined(L"/x/y", L"y")},
      {L"/", {L"/", std::nullopt, ERROR_SUCCESS}},
      {L"", Refused(ERROR_INVALID_PARAMETER)},
      {L"C:\\x", Refused(ERROR_INVALID_PARAMETER)},
      {L"c:x", Refused(ERROR_INVALID_PARAMETER)},
      {L"Z:", Refused(ERROR_INVALID_PARAMETER)},
      {nullptr, Refused(ERROR_INVALID_PARAMETER)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullPathOf(c.path), c.full) << (c.path ? std::string(c.path, c.path + wcslen(c.path)) : "(null)");
  }
}

// Asked with no room, it says the room needed, terminator included; with too little room it
// writes nothing and says the same; with room enough it writes the text and its terminator and
// returns the length without it.
TEST(GetFullPathNameW, TellsTheRoomNeededAndWritesOnlyWhenItFits) {
  ScratchDir dir;
  ScopedWorkingDirectory in(dir.path());
  ASSERT_TRUE(in.entered());
  const std::wstring expected = Wide(dir / "name");
  const auto length = static_cast<DWORD>(expected.size());

  EXPECT_EQ(GetFullPathNameW(L"name", 0, nullptr, nullptr), length + 1);

  std::vector<wchar_t> buffer(length + 2, L'#');
  LPWSTR file_part = buffer.data();
  EXPECT_EQ(GetFullPathNameW(L"name", length, buffer.data(), &file_part), length + 1);
  EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), std::wstring(length + 2, L'#'));
  EXPECT_EQ(file_part, nullptr);

  EXPECT_EQ(GetFullPathNameW(L"name", length + 1, buffer.data(), &file_part), length);
  EXPECT_EQ(std::wstring(buffer.data(), length + 2), expected + L'\0' + L'#');
  EXPECT_EQ(file_part, buffer.data() + length - 4);
}

// The current directory's own name may hold a "\": it is a byte of that name, not a separator,
// and a later lookup of the returned text keeps it so, while "\" in the given part separates.
TEST(GetFullPathNameW, KeepsABackslashInTheCurrentDirectorysName) {
  ScratchDir dir;
  const std::string odd = dir.MakeDir("we\\ird");
  dir.MakeFile("we\\ird/sub/file", "content");
  ScopedWorkingDirectory in(odd);
  ASSERT_TRUE(in.entered());
  const std::wstring expected = Wide(odd + "/sub/file");
  const Full full = FullPathOf(L"sub\\file");
  ASSERT_EQ(full, Joined(expected, L"file"));

  PWSTR canonical = nullptr;
  EXPECT_EQ(PathAllocCanonicalize(full.path->c_str(), 0, &canonical), S_OK);
  const LocalAllocation<> owned(canonical);
  EXPECT_EQ(std::wstring(canonical ? canonical : L"(null)"), expected);
}

// A current directory that was removed has no path: nothing to join a relative path to.
TEST(GetFullPathNameW, FailsWhenTheCurrentDirectoryWasRemoved) {
  ScratchDir dir;
  const std::string gone = dir.MakeDir("gone");
  ScopedWorkingDirectory in(gone);
  ASSERT_TRUE(in.entered());
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(FullPathOf(L"x"), Refused(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FullPathOf(L"/x/y"), Joined(L"/x/y", L"y"));  // an absolute path needs none
}

}  // namespace
