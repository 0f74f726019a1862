#include "access/shown_path.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/doubles/scripted_host_calls.h"

namespace {

TEST(ShownPath, DropsOnlyWhatNeverChangesWhatThePathNames) {
  const struct {
    const char* given;
    const char* working_folder;
    const char* shown;
  } cases[] = {
      {"/tmp//x/./y/..", "/w", "/tmp/x/y/.."},  // ".." is the kernel's: after a link it leaves the target
      {"x", "/w", "/w/x"},
      {"./x/", "/w", "/w/x/"},                 // a trailing "/" asks for a folder, and stays
      {"x/.", "/w", "/w/x/"},                  // so does a last "."
      {".", "/w", "/w"},
      {"..", "/w/v", "/w/v/.."},
      {"a\\b\\..", "/w", "/w/a\\b\\.."},       // "\" is a byte of a name
      {"x", "/", "/x"},
      {"x", "/w\\v", "/w\\v/x"},               // the working folder's bytes as they are
      {"/", "/w", "/"},
      {"//", "/w", "/"},
      {"/./", "/w", "/"},
      {"", "/w", ""},                          // the empty path names nothing
      {"x//y", "", "x/y"},                     // no working folder: the path stays relative
      {".", "", "."},
      {"./", "", "./"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " in " + c.working_folder);
    EXPECT_EQ(engine::ShownPath(c.given, c.working_folder), c.shown);
  }
}

TEST(ShownPath, PutsTheWorkingFolderFirstOnlyWhenItHasAPath) {
  ScriptedHostCalls host;
  host.SetWorkingFolder("/home/u");
  EXPECT_EQ(engine::ShownPath(host, "x/./y"), "/home/u/x/y");
  EXPECT_EQ(engine::ShownPath(host, "/abs"), "/abs");
  host.Fail("getcwd", ENOENT);  // removed, or outside this process's root
  EXPECT_EQ(engine::ShownPath(host, "x/./y"), "x/y");
}

}  // namespace
