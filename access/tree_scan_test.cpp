// The scan's rules, on the fake host calls: what is visited, in which order, what is entered,
// and how many descriptors a deep tree holds.
#include "access/tree_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "access/errors.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using engine::Answer;
using engine::NotEntered;
using engine::ScannedObject;
using Object = ScriptedHostCalls::Object;

const char* Letter(const engine::Trial& trial, const char* allowed) {
  switch (trial.answer) {
    case Answer::kAllowed: return allowed;
    case Answer::kDenied: return "-";
    case Answer::kUnknown: break;
  }
  return "~";
}

// Every object and event of a scan, one line each: "PATH depth rlw [why not entered] [-> target]",
// a right shown as its letter when allowed, "-" when refused, "~" when it could not be told.
class Recorder final : public engine::ScanSink {
 public:
  void Found(const ScannedObject& object) override {
    std::string line = std::string(object.path) + " " + std::to_string(object.depth) + " " +
                       Letter(object.read, "r") + Letter(object.list, "l") + Letter(object.write, "w");
    if (object.not_entered == NotEntered::kMount) line += " mount";
    if (object.not_entered == NotEntered::kPseudoFileSystem) line += " pseudo";
    if (object.not_entered == NotEntered::kMaxDepth) line += " max-depth";
    if (object.kind == engine::Kind::kLink) line += " -> " + std::string(object.target);
    if (!object.has_status) {
      line += " " + std::string(engine::ErrorName(object.read.error ? object.read.error : object.write.error));
    }
    lines.push_back(line);
    if (stop_after && lines.size() >= stop_after) stopping = true;
  }
  void Changed(std::string_view path) override { lines.push_back("changed " + std::string(path)); }
  bool Interrupted() override { return stopping; }

  std::vector<std::string> lines;
  std::size_t stop_after = 0;
  bool stopping = false;
};

Object Folder(std::vector<std::pair<std::string, unsigned char>> entries, std::uint64_t mount = 1) {
  Object object;
  object.entries = std::move(entries);
  object.mount = mount;
  return object;
}
Object OfMode(mode_t mode, std::string content = "") {
  Object object;
  object.mode = mode;
  object.content = std::move(content);
  return object;
}

engine::ScanRequest Request(engine::Rights wanted = {}, std::optional<std::size_t> max_depth = std::nullopt,
                            bool one_file_system = false, std::set<std::string> excluded = {}) {
  engine::ScanRequest request;
  request.wanted = wanted;
  request.max_depth = max_depth;
  request.one_file_system = one_file_system;
  request.excluded = std::move(excluded);
  return request;
}

// A small tree: a folder, a file, a link, a FIFO, a folder that cannot be searched.
void SmallTree(ScriptedHostCalls& h) {
  h.Put("/t", Folder({{"b", DT_DIR}, {"a", DT_REG}, {"link", DT_LNK}, {"fifo", DT_FIFO}, {"shut", DT_DIR}}));
  h.Put("/t/a", OfMode(S_IFREG | 0640));
  h.Put("/t/b", Folder({{"x", DT_REG}}));
  h.Put("/t/b/x", OfMode(S_IFREG));
  h.Put("/t/link", OfMode(S_IFLNK | 0777, "../elsewhere"));
  h.Put("/t/fifo", OfMode(S_IFIFO | 0600));
  h.Put("/t/shut", Folder({{"secret", DT_REG}}));
  h.FailBelow("/t/shut", EACCES);
}

TEST(ScanTree, VisitsEachFolderBeforeItsEntriesInNameOrderAndFollowsNoLinkBelowTheTop) {
  const struct {
    const char* what;
    engine::ScanRequest request;
    std::vector<std::string> lines;
  } cases[] = {
      {"the whole tree", Request(),
       {"/t 0 rlw", "/t/a 1 r~w", "/t/b 1 rlw", "/t/b/x 2 r~w", "/t/fifo 1 ~~~", "/t/link 1 ~~~ -> ../elsewhere",
        "/t/shut 1 rlw", "/t/shut/secret 2 --- EACCES"}},
      {"no deeper than the top's entries", Request(engine::Rights{}, 1),
       {"/t 0 rlw", "/t/a 1 r~w", "/t/b 1 rlw max-depth", "/t/fifo 1 ~~~", "/t/link 1 ~~~ -> ../elsewhere",
        "/t/shut 1 rlw max-depth"}},
      {"the top alone", Request(engine::Rights{}, 0), {"/t 0 rlw max-depth"}},
      {"left out with all below it", Request(engine::Rights{}, std::nullopt, false, {"/t/b", "/t/fifo"}),
       {"/t 0 rlw", "/t/a 1 r~w", "/t/link 1 ~~~ -> ../elsewhere", "/t/shut 1 rlw", "/t/shut/secret 2 --- EACCES"}},
      {"only reading and listing tried", Request(engine::Rights{true, true, false}),
       {"/t 0 rl~", "/t/a 1 r~~", "/t/b 1 rl~", "/t/b/x 2 r~~", "/t/fifo 1 ~~~", "/t/link 1 ~~~ -> ../elsewhere",
        "/t/shut 1 rl~", "/t/shut/secret 2 --~ EACCES"}},
      {"only writing tried", Request(engine::Rights{false, false, true}),
       {"/t 0 ~~w", "/t/a 1 ~~w", "/t/b 1 ~~w", "/t/b/x 2 ~~w", "/t/fifo 1 ~~~", "/t/link 1 ~~~ -> ../elsewhere",
        "/t/shut 1 ~~w", "/t/shut/secret 2 ~~- EACCES"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    SmallTree(host);
    Recorder recorder;
    const engine::ScanEnd end = engine::ScanTree(host, "/t", c.request, recorder);
    EXPECT_EQ(recorder.lines, c.lines);
    EXPECT_TRUE(end.complete);
    // A right not wanted is never tried: no file reopened for reading, no unnamed file made.
    if (!c.request.wanted.read) {
      EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/t/a} RDONLY"));
    }
    if (!c.request.wanted.write) {
      EXPECT_FALSE(host.Asked("openat /t/. TMPFILE"));
    }
    EXPECT_EQ(host.OpenNow(), 0u);
    // Nothing below the top is opened but as itself (O_PATH, links not followed), a folder for
    // its listing, a regular file through /proc: a FIFO never, a link never followed.
    for (const std::string& line : host.Log()) {
      EXPECT_EQ(line.find("fifo}"), std::string::npos) << line;
      EXPECT_EQ(line.find("openat /t/link PATH ="), std::string::npos) << line;
    }
  }
}

// A folder on another mount is reported but not entered with -x; without it, one of a pseudo
// file system is not entered below the top, as the kernel's mount table names its type, while a
// top on one is.
TEST(ScanTree, EntersNoOtherMountWhenAskedAndNoPseudoFileSystemBelowTheTop) {
  const std::string mountinfo =
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:5 / /t/dev rw - devtmpfs udev rw\n3 1 8:2 / /t/data rw - xfs /dev/sdb rw\n";
  const auto script = [&](ScriptedHostCalls& h) {
    h.Put("/t", Folder({{"dev", DT_DIR}, {"data", DT_DIR}}));
    h.Put("/t/dev", Folder({{"null", DT_CHR}}, 2));
    h.Put("/t/dev/null", OfMode(S_IFCHR | 0666));
    h.Put("/t/data", Folder({{"f", DT_REG}}, 3));
    h.Put("/t/data/f", OfMode(S_IFREG));
    h.Put("/proc/self/mountinfo", OfMode(S_IFREG, mountinfo));
  };
  {
    ScriptedHostCalls host;
    script(host);
    Recorder recorder;
    engine::ScanTree(host, "/t", Request(), recorder);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"/t 0 rlw", "/t/data 1 rlw", "/t/data/f 2 r~w", "/t/dev 1 rlw pseudo"}));
  }
  {
    ScriptedHostCalls host;
    script(host);
    Recorder recorder;
    engine::ScanTree(host, "/t", Request(engine::Rights{}, std::nullopt, true), recorder);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"/t 0 rlw", "/t/data 1 rlw mount", "/t/dev 1 rlw mount"}));
  }
  {
    ScriptedHostCalls host;
    script(host);
    Recorder recorder;
    engine::ScanTree(host, "/t/dev", Request(), recorder);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"/t/dev 0 rlw", "/t/dev/null 1 ~~~"}));
  }
}

// A chain of folders far deeper than the descriptors it may hold: the ones nearest the top are
// closed on the way down and reopened as ".." on the way back, each checked to be the same.
TEST(ScanTree, HoldsABoundedNumberOfFoldersWhateverTheDepth) {
  constexpr int kDepth = 300;
  const auto script = [&](ScriptedHostCalls& h, int changed_at) {
    std::string path = "/t";
    for (int level = 0; level < kDepth; ++level) {
      h.Put(path, Folder({{"d", DT_DIR}}));
      const std::string child = path + "/d";
      // ".." of the child is the folder itself, or, at `changed_at`, another one.
      h.Redirect("openat " + child + "/.. PATH DIR", level == changed_at ? "/elsewhere" : path);
      path = child;
    }
    h.Put(path, Folder({}));
    h.Put("/elsewhere", Folder({}));
  };
  {
    ScriptedHostCalls host;
    script(host, -1);
    Recorder recorder;
    const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
    EXPECT_EQ(recorder.lines.size(), std::size_t{kDepth + 1});
    EXPECT_TRUE(end.complete);
    EXPECT_LE(host.MostOpen(), 70u);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
  {
    ScriptedHostCalls host;
    script(host, 10);  // the folder at depth 11 was moved away while its entries were walked
    Recorder recorder;
    const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
    // The folder that moved is named, not the one it was in, and the walk cannot go back.
    EXPECT_EQ(recorder.lines.back(), "changed /t" + [] {
      std::string levels;
      for (int i = 0; i < 11; ++i) levels += "/d";
      return levels;
    }());
    EXPECT_FALSE(end.complete);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// A folder moved out of the tree while its entries were walked is found on the way back (its name
// is gone from the folder it was in): the path it was walked under is named as changed, the scan
// is incomplete, and the walk goes on from the folder still held.
TEST(ScanTree, NamesAFolderMovedAwayWhileItWasWalked) {
  ScriptedHostCalls host;
  SmallTree(host);
  host.Put("/elsewhere", Folder({}));
  host.Redirect("openat /t/b/.. PATH DIR", "/elsewhere");
  host.Fail("statx /t/b NOFOLLOW", ENOENT);
  Recorder recorder;
  const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"/t 0 rlw", "/t/a 1 r~w", "/t/b 1 rlw", "/t/b/x 2 r~w",
                                                      "changed /t/b", "/t/fifo 1 ~~~", "/t/link 1 ~~~ -> ../elsewhere",
                                                      "/t/shut 1 rlw", "/t/shut/secret 2 --- EACCES"}));
  EXPECT_FALSE(end.complete);
  EXPECT_EQ(host.OpenNow(), 0u);
}

// After each folder's walk its name in the folder holding it is looked up again, without following
// a link: a folder renamed in place, exchanged with a sibling, or replaced by a link while it was
// walked is named as changed and the scan is not complete, though its ".." is still the folder it
// was found in. A folder met again under another name is neither tried nor walked twice.
TEST(ScanTree, NamesAFolderRenamedExchangedOrReplacedWhileItWasWalked) {
  const struct {
    const char* what;
    void (*script)(ScriptedHostCalls&);
    std::vector<std::string> lines;
  } cases[] = {
      {"left as it was", [](ScriptedHostCalls&) {},
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "/t/B 1 rlw", "/t/B/b 2 r~w", "/t/c 1 r~w"}},
      {"renamed in place", [](ScriptedHostCalls& h) { h.Fail("statx /t/A NOFOLLOW", ENOENT); },
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "changed /t/A", "/t/B 1 rlw", "/t/B/b 2 r~w", "/t/c 1 r~w"}},
      {"exchanged with the sibling after it",
       [](ScriptedHostCalls& h) {
         h.Redirect("statx /t/A NOFOLLOW", "/t/B");
         h.Redirect("openat /t/B PATH NOFOLLOW", "/t/A");
       },
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "changed /t/A", "changed /t/B", "/t/c 1 r~w"}},
      {"exchanged with the sibling before it, walked",
       [](ScriptedHostCalls& h) {
         h.Redirect("statx /t/B NOFOLLOW", "/t/A");
       },
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "/t/B 1 rlw", "/t/B/b 2 r~w", "changed /t/B", "/t/c 1 r~w"}},
      {"a bind of the sibling before it: the same folder on another mount, another place, walked",
       [](ScriptedHostCalls& h) {
         h.Put("/t/A", Folder({{"a", DT_REG}})).inode = 700;
         Object bound = Folder({{"a", DT_REG}}, 2);
         bound.inode = 700;
         h.Put("/t/B", bound);
         h.Put("/t/B/a", OfMode(S_IFREG)).mount = 2;
       },
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "/t/B 1 rlw", "/t/B/a 2 r~w", "/t/c 1 r~w"}},
      {"replaced by a link", [](ScriptedHostCalls& h) { h.Redirect("statx /t/A NOFOLLOW", "/t/link"); },
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "changed /t/A", "/t/B 1 rlw", "/t/B/b 2 r~w", "/t/c 1 r~w"}},
      {"replaced by a file", [](ScriptedHostCalls& h) { h.Redirect("statx /t/A NOFOLLOW", "/t/c"); },
       {"/t 0 rlw", "/t/A 1 rlw", "/t/A/a 2 r~w", "changed /t/A", "/t/B 1 rlw", "/t/B/b 2 r~w", "/t/c 1 r~w"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"A", DT_DIR}, {"B", DT_DIR}, {"c", DT_REG}}));
    host.Put("/t/A", Folder({{"a", DT_REG}}));
    host.Put("/t/A/a", OfMode(S_IFREG));
    host.Put("/t/B", Folder({{"b", DT_REG}}));
    host.Put("/t/B/b", OfMode(S_IFREG));
    host.Put("/t/c", OfMode(S_IFREG));
    host.Put("/t/link", OfMode(S_IFLNK | 0777, "A"));
    c.script(host);
    Recorder recorder;
    const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
    EXPECT_EQ(recorder.lines, c.lines);
    const bool changed = std::string(c.what) != "left as it was" && !std::string(c.what).starts_with("a bind");
    EXPECT_EQ(end.complete, !changed);
    std::size_t found = 0;
    for (const std::string& line : recorder.lines) found += line.rfind("changed ", 0) != 0;
    EXPECT_EQ(end.objects, found);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// One folder bind-mounted twice side by side (device and inode alike, two mounts) is reached
// under both names and walked at each: neither is taken for a folder exchanged or renamed.
TEST(ScanTree, WalksOneFolderMountedTwiceSideBySideAtEachMount) {
  ScriptedHostCalls host;
  host.Put("/t", Folder({{"a", DT_DIR}, {"b", DT_DIR}}));
  host.Put("/t/a", Folder({{"f", DT_REG}}, 2)).inode = 77;
  host.Put("/t/b", Folder({{"f", DT_REG}}, 3)).inode = 77;
  host.Put("/t/a/f", OfMode(S_IFREG));
  host.Put("/t/b/f", OfMode(S_IFREG));
  Recorder recorder;
  const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"/t 0 rlw", "/t/a 1 rlw", "/t/a/f 2 r~w", "/t/b 1 rlw",
                                                      "/t/b/f 2 r~w"}));
  EXPECT_TRUE(end.complete);
}

// After the top's walk its path as given is looked up again as it was opened (links followed):
// a top exchanged with another folder, moved away, or replaced while it was walked is named as
// changed and the scan is not complete, though every folder below it is still at its name.
TEST(ScanTree, NamesTheTopWhenItsPathNoLongerNamesItAfterItsWalk) {
  const struct {
    const char* what;
    const char* now;  // what the path given names after the walk; none: nothing
    bool changed;
  } cases[] = {
      {"left as it was", "/t", false},
      {"exchanged with another folder", "/other", true},
      {"moved away", nullptr, true},
      {"replaced by a file", "/t/a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"A", DT_DIR}, {"a", DT_REG}}));
    host.Put("/t/A", Folder({{"x", DT_REG}}));
    host.Put("/t/A/x", OfMode(S_IFREG));
    host.Put("/t/a", OfMode(S_IFREG));
    host.Put("/other", Folder({}));
    // The path given, "/top", is opened as the folder at /t; looked up again, it names `now`.
    host.Redirect("openat /top PATH", "/t");
    if (c.now) host.Redirect("statx /top", c.now);
    Recorder recorder;
    const engine::ScanEnd end = engine::ScanTree(host, "/top", Request(), recorder);
    std::vector<std::string> lines{"/top 0 rlw", "/top/A 1 rlw", "/top/A/x 2 r~w", "/top/a 1 r~w"};
    if (c.changed) lines.push_back("changed /top");
    EXPECT_EQ(recorder.lines, lines);
    EXPECT_EQ(end.complete, !c.changed);
    EXPECT_EQ(end.objects, 4u);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// Below the 64 folders held, a folder renamed in place while it was walked is named, after the
// folder holding it is reopened as its ".." and found to be the same, and the walk goes on; one
// moved elsewhere is named too, and when the folder holding it was closed the walk of its top
// ends there, since it cannot go back.
TEST(ScanTree, NamesTheFolderThatChangedAtAnyDepth) {
  constexpr int kDepth = 100;
  const auto levels = [](int count) {
    std::string path = "/t";
    for (int i = 0; i < count; ++i) path += "/d";
    return path;
  };
  constexpr std::size_t kAll = 2 * kDepth + 1;  // each folder, and a file beside each but the top
  const struct {
    const char* what;
    int level;   // the depth of the folder that changes
    bool moved;  // moved elsewhere, rather than renamed in place
    std::size_t objects;
  } cases[] = {
      {"renamed in place, the folder holding it held", 90, false, kAll},
      {"moved away, the folder holding it held", 90, true, kAll},
      {"renamed in place, the folder holding it closed", 20, false, kAll},
      // Every folder, and the files beside the folders below the one moved.
      {"moved away, the folder holding it closed", 20, true, kDepth + 1 + kDepth - 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    for (int level = 0; level < kDepth; ++level) {
      host.Put(levels(level), Folder({{"d", DT_DIR}, {"f", DT_REG}}));
      host.Put(levels(level) + "/f", OfMode(S_IFREG));
    }
    host.Put(levels(kDepth), Folder({}));
    host.Put("/elsewhere", Folder({}));
    host.Fail("statx " + levels(c.level) + " NOFOLLOW", ENOENT);
    if (c.moved) host.Redirect("openat " + levels(c.level) + "/.. PATH DIR", "/elsewhere");
    Recorder recorder;
    const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
    std::vector<std::string> changed;
    for (const std::string& line : recorder.lines) {
      if (line.rfind("changed ", 0) == 0) changed.push_back(line);
    }
    EXPECT_EQ(changed, std::vector<std::string>{"changed " + levels(c.level)});
    EXPECT_FALSE(end.complete);
    EXPECT_EQ(end.objects, c.objects);
    EXPECT_EQ(recorder.lines.size(), c.objects + 1);
    EXPECT_LE(host.MostOpen(), 70u);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// Without the kernel's /proc a folder is read again by its name in the folder holding it, only as
// the same folder: object_rights_trial_test.cpp tries that rule on a scan and a path given alike.

// A scan asked to stop ends before its next object, incomplete; a top not reached is one object
// with the error its open met.
TEST(ScanTree, EndsWhenInterruptedAndReportsATopNotReached) {
  ScriptedHostCalls host;
  SmallTree(host);
  Recorder recorder;
  recorder.stop_after = 3;
  const engine::ScanEnd end = engine::ScanTree(host, "/t", Request(), recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"/t 0 rlw", "/t/a 1 r~w", "/t/b 1 rlw"}));
  EXPECT_FALSE(end.complete);
  EXPECT_EQ(host.OpenNow(), 0u);

  Recorder missing;
  const engine::ScanEnd none = engine::ScanTree(host, "/nowhere", Request(), missing);
  EXPECT_EQ(missing.lines, (std::vector<std::string>{"/nowhere 0 ~~~ ENOENT"}));
  EXPECT_TRUE(none.complete);
  EXPECT_EQ(none.objects, 1u);
}

}  // namespace
