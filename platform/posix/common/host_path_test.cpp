/*
 * Table-driven checks that NormaliseAbsolutePath collapses separators, drops "." and resolves ".."
 * without climbing above the root, and refuses empty, relative, drive-letter and zero-holding
 * input, and that JoinHostPath adds exactly one "/".
 */
#include "platform/posix/common/host_path.h"

#include <gtest/gtest.h>

namespace {

using platform_posix::JoinHostPath;
using platform_posix::NormaliseAbsolutePath;

TEST(NormaliseAbsolutePath, CollapsesSeparatorsDotsAndDotDots) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"/", L"/"},
      {L"\\", L"/"},
      {L"/tmp/x//y/./", L"/tmp/x/y"},
      {L"\\tmp\\x/y\\", L"/tmp/x/y"},
      {L"/a/b/../c", L"/a/c"},
      {L"/../..", L"/"},
      {L"/a/../../b", L"/b"},
      {L"//a///b", L"/a/b"},
      {L"/a/.../b", L"/a/.../b"},  // only "." and ".." are special
      {L"/a/.b/", L"/a/.b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseAbsolutePath(in), out) << in;
}

TEST(NormaliseAbsolutePath, RefusesWhatIsNotAnAbsolutePath) {
  // The last entry is built with an explicit length of 4, so the zero unit stays inside the string
  // instead of ending it after "/a".
  for (const std::wstring& in : std::vector<std::wstring>{L"", L"C:\\Windows", L"C:", L"relative/path", L"./x",
                                std::wstring(L"/a\0b", 4)}) {
    EXPECT_FALSE(NormaliseAbsolutePath(in).has_value()) << in;
  }
}

TEST(JoinHostPath, AddsOneSeparatorAndNoneAfterTheRoot) {
  EXPECT_EQ(JoinHostPath("/tmp", "a"), "/tmp/a");
  EXPECT_EQ(JoinHostPath("/", "a"), "/a");
}

}  // namespace
