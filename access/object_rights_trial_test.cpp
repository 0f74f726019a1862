// The trial of an open object's rights as both its callers make it: a path given and a scanned
// tree reach a folder differently, yet each rule of the trial must answer alike for both.
#include "access/object_rights_trial.h"

#include <dirent.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "access/path_access.h"
#include "access/tree_scan.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using engine::Answer;
using engine::Note;
using engine::Trial;
using Object = ScriptedHostCalls::Object;

Object OfMode(mode_t mode) {
  Object object;
  object.mode = mode;
  return object;
}
Object Folder(std::vector<std::pair<std::string, unsigned char>> entries = {}) {
  Object object;
  object.entries = std::move(entries);
  return object;
}

// One right as a case states it: its answer, errno and note.
struct Right {
  Answer answer;
  int error;
  Note note;
  friend bool operator==(const Right&, const Right&) = default;
};

std::ostream& operator<<(std::ostream& out, const Right& right) {
  return out << "answer " << static_cast<int>(right.answer) << " errno " << right.error << " note "
             << static_cast<int>(right.note);
}

Right RightOf(const Trial& trial) { return {trial.answer, trial.error, trial.note}; }

// Every object a scan hands over, by its path.
class Collector final : public engine::ScanSink {
 public:
  void Found(const engine::ScannedObject& object) override { found[std::string(object.path)] = object; }
  void Changed(std::string_view) override {}
  std::map<std::string, engine::ScannedObject> found;
};

// How one caller reaches the folder tried: where it stands, the key of its reopen by name when
// the kernel's /proc is not usable, and its read and write rights as that caller finds them.
struct Caller {
  const char* what;
  const char* at;
  const char* reopen;
  std::function<engine::RightsTried(ScriptedHostCalls&)> rights;
  bool scanned;  // a scan reads and lists a folder with one open; a path given is listed by its path
};

engine::RightsTried Scanned(ScriptedHostCalls& host, const char* top, const char* at) {
  Collector collector;
  engine::ScanTree(host, top, engine::ScanRequest{}, collector);
  const auto found = collector.found.find(at);
  if (found == collector.found.end()) return {};
  return {found->second.read, found->second.list, found->second.write};
}

const Caller kCallers[] = {
    {"a path given", "/s", "openat /s RDONLY DIR",
     [](ScriptedHostCalls& h) {
       const engine::PathAccess access = engine::TryPath(h, "/s", engine::Rights{});
       return engine::RightsTried{access.read, access.list, access.write};
     },
     false},
    {"the top of a scan", "/s", "openat /s RDONLY DIR", [](ScriptedHostCalls& h) { return Scanned(h, "/s", "/s"); },
     true},
    {"a folder below a scan's top, its link not followed", "/t/s", "openat /t/s RDONLY DIR NOFOLLOW",
     [](ScriptedHostCalls& h) { return Scanned(h, "/t", "/t/s"); }, true},
};

// Without the kernel's /proc a folder is read again by its name, which asks its read right alone
// ("." of it would ask the search right too), as a folder only (a FIFO put in its place is never
// opened), and only as the same folder (device and inode): another one put there gives no answer.
// The same check for a path given and for every folder of a scan, so the two cannot drift.
TEST(TryObjectRights, WithoutProcReadsAFolderAgainByItsNameOnlyAsTheSameFolder) {
  const struct {
    const char* what;
    std::function<void(ScriptedHostCalls&, const Caller&)> script;
    Right read;
  } cases[] = {
      {"the same folder", [](auto&, auto&) {}, {Answer::kAllowed, 0, Note::kNone}},
      {"the same folder, which cannot be searched",
       [](ScriptedHostCalls& h, const Caller& c) { h.Fail("openat " + std::string(c.at) + "/. RDONLY DIR", EACCES); },
       {Answer::kAllowed, 0, Note::kNone}},
      {"another folder put in its place", [](ScriptedHostCalls& h, const Caller& c) { h.Redirect(c.reopen, "/other"); },
       {Answer::kUnknown, 0, Note::kReplaced}},
      {"a FIFO put in its place, refused as no folder",
       [](ScriptedHostCalls& h, const Caller& c) { h.Redirect(c.reopen, "/fifo"); },
       {Answer::kUnknown, ENOTDIR, Note::kNone}},
      {"its read refused", [](ScriptedHostCalls& h, const Caller& c) { h.Fail(c.reopen, EACCES); },
       {Answer::kDenied, EACCES, Note::kNone}},
  };
  for (const Caller& caller : kCallers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(caller.what) + ": " + c.what);
      ScriptedHostCalls host;
      host.Put("/proc/self/fd", Folder());  // an ext4 folder mounted over /proc
      host.Put("/", Folder());
      host.Put("/t", Folder({{"s", DT_DIR}}));
      host.Put(caller.at, Folder());
      host.Put("/other", Folder());
      host.Put("/fifo", OfMode(S_IFIFO));
      c.script(host, caller);
      const engine::RightsTried rights = caller.rights(host);
      EXPECT_EQ(RightOf(rights.read), c.read);
      if (caller.scanned) {
        EXPECT_EQ(RightOf(rights.list), c.read) << "listed by the same open";
      }
      EXPECT_EQ(RightOf(rights.write), (Right{Answer::kAllowed, 0, Note::kNone})) << "written as the folder held";
      EXPECT_TRUE(host.Asked(caller.reopen));
      EXPECT_EQ(host.OpenNow(), 0u);
    }
  }
}

}  // namespace
