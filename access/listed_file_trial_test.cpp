// A file its folder lists as regular, tried by its name, on the fake host calls: the same answers
// as the try through an O_PATH descriptor for every outcome, the calls it saves, and what a name
// swapped for another object gets.
#include "access/listed_file_trial.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "access/errors.h"
#include "access/tree_scan.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using engine::Answer;
using engine::Trial;
using Object = ScriptedHostCalls::Object;

std::string Shown(const Trial& trial) {
  std::string shown = trial.answer == Answer::kAllowed ? "allowed" : trial.answer == Answer::kDenied ? "denied" : "unknown";
  if (trial.error != 0) shown += " " + std::string(engine::ErrorName(trial.error));
  if (trial.note != engine::Note::kNone) shown += " note" + std::to_string(static_cast<int>(trial.note));
  if (trial.cause != engine::Cause::kUnknown) shown += " cause" + std::to_string(static_cast<int>(trial.cause));
  if (trial.check_allows) shown += " check-allows";
  return shown;
}

// Every object a scan hands over, one line each: path, kind, and each right in full. With
// `narrowing`, the sink says it may want other rights of each object, so no file is tried by
// its name: the try through an O_PATH descriptor, to compare with.
class Recorder final : public engine::ScanSink {
 public:
  explicit Recorder(bool narrowing = false) : narrowing_(narrowing) {}
  bool NarrowsRights() const override { return narrowing_; }
  void Found(const engine::ScannedObject& object) override {
    lines.push_back(std::string(object.path) + " kind" + std::to_string(static_cast<int>(object.kind)) + " mode" +
                    std::to_string(object.mode) + " | " + Shown(object.read) + " | " + Shown(object.list) + " | " +
                    Shown(object.write));
  }
  void Changed(std::string_view path) override { lines.push_back("changed " + std::string(path)); }
  std::vector<std::string> lines;

 private:
  bool narrowing_;
};

Object Folder(std::vector<std::pair<std::string, unsigned char>> entries) {
  Object folder;
  folder.entries = std::move(entries);
  return folder;
}

Object OfMode(mode_t mode, long fs_type = 0xEF53) {
  Object object;
  object.mode = mode;
  object.fs_type = fs_type;
  return object;
}

// The opens of /t/f that try a right, by name and through /proc: either way, the same outcome.
const char* const kReadBy[] = {"openat /t/f RDONLY NOFOLLOW", "openat /proc/self/fd/{/t/f} RDONLY"};
const char* const kWriteBy[] = {"openat /t/f WRONLY NOFOLLOW", "openat /proc/self/fd/{/t/f} WRONLY"};
const char* const kAppendBy[] = {"openat /t/f WRONLY APPEND NOFOLLOW", "openat /proc/self/fd/{/t/f} WRONLY APPEND"};

void FailBoth(ScriptedHostCalls& host, const char* const (&keys)[2], int error) {
  for (const char* key : keys) host.Fail(key, error);
}

std::vector<std::string> Scanned(ScriptedHostCalls& host, bool narrowing,
                                 engine::Rights wanted = engine::Rights{}) {
  Recorder recorder(narrowing);
  engine::ScanRequest request;
  request.wanted = wanted;
  engine::ScanTree(host, "/t", request, recorder);
  return recorder.lines;
}

TEST(ListedFile, IsAnsweredAsTheTryThroughADescriptorAnswersIt) {
  const struct {
    const char* what;
    Object file;
    void (*script)(ScriptedHostCalls&);
  } cases[] = {
      {"every right allowed", OfMode(S_IFREG | 0644), [](ScriptedHostCalls&) {}},
      {"reading refused by the permissions", OfMode(S_IFREG | 0600),
       [](ScriptedHostCalls& h) {
         FailBoth(h, kReadBy, EACCES);
         h.Fail("faccessat2 /t/f R_OK", EACCES);
       }},
      {"reading refused by a policy the check does not see", OfMode(S_IFREG | 0644),
       [](ScriptedHostCalls& h) { FailBoth(h, kReadBy, EACCES); }},
      {"both refused", OfMode(S_IFREG | 0600),
       [](ScriptedHostCalls& h) {
         FailBoth(h, kReadBy, EACCES);
         FailBoth(h, kWriteBy, EACCES);
         h.Fail("faccessat2 /t/f R_OK", EACCES);
         h.Fail("faccessat2 /t/f W_OK", EACCES);
       }},
      {"writing refused", OfMode(S_IFREG | 0644),
       [](ScriptedHostCalls& h) {
         FailBoth(h, kWriteBy, EACCES);
         h.Fail("faccessat2 /t/f W_OK", EACCES);
       }},
      {"only appending allowed", OfMode(S_IFREG | 0644), [](ScriptedHostCalls& h) { FailBoth(h, kWriteBy, EPERM); }},
      {"an immutable file", [] {
         Object file = OfMode(S_IFREG | 0644);
         file.attributes = STATX_ATTR_IMMUTABLE;
         return file;
       }(),
       [](ScriptedHostCalls& h) {
         FailBoth(h, kWriteBy, EPERM);
         FailBoth(h, kAppendBy, EPERM);
       }},
      {"a file being run", OfMode(S_IFREG | 0755), [](ScriptedHostCalls& h) { FailBoth(h, kWriteBy, ETXTBSY); }},
      {"a lease held elsewhere", OfMode(S_IFREG | 0644), [](ScriptedHostCalls& h) { FailBoth(h, kReadBy, EAGAIN); }},
      {"on a read-only mount", [] {
         Object file = OfMode(S_IFREG | 0644);
         file.read_only = true;
         return file;
       }(),
       [](ScriptedHostCalls& h) { FailBoth(h, kWriteBy, EROFS); }},
      {"on overlayfs, the check refusing", OfMode(S_IFREG | 0644, OVERLAYFS_SUPER_MAGIC),
       [](ScriptedHostCalls& h) { h.Fail("faccessat2 /t/f W_OK", EACCES); }},
      {"on overlayfs, the check allowing", OfMode(S_IFREG | 0644, OVERLAYFS_SUPER_MAGIC), [](ScriptedHostCalls&) {}},
      {"on FUSE", OfMode(S_IFREG | 0644, FUSE_SUPER_MAGIC), [](ScriptedHostCalls&) {}},
  };
  // With ids that the permission bits refuse writing to, a write is asked of the access check
  // first: the same answers either way.
  for (const bool as_nobody : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (as_nobody ? ", as nobody" : ""));
      std::vector<std::string> by[2];
      for (const bool narrowing : {false, true}) {
        ScriptedHostCalls host;
        if (as_nobody) host.SetIds(65534, 65534, {});
        host.Put("/t", Folder({{"f", DT_REG}}));
        host.Put("/t/f", c.file);
        c.script(host);
        by[narrowing] = Scanned(host, narrowing);
        EXPECT_NE(host.Asked("openat /t/f RDONLY NOFOLLOW"), narrowing)
            << "tried by its name only when the sink narrows nothing";
      }
      EXPECT_EQ(by[false], by[true]);
    }
  }
}

// A write the permission bits refuse is asked of the access check first: refused with EACCES, it
// is refused without an open; allowed, it is tried, and a refused open's cause asked as ever.
// Where the bits allow it, or no ids or no working check are known, the open comes first.
TEST(ListedFile, AWriteTheBitsRefuseIsAskedOfTheCheckFirst) {
  const struct {
    const char* what;
    mode_t mode;
    bool ids;      // whether the ids (nobody's) can be read
    int f_ok;      // what asking whether the folder is there meets
    int check;     // what the check answers for /t/f's write
    int open;      // what the open for writing meets
    const char* write;
    bool opened;
    std::size_t checks;  // the checks of /t/f asked
  } cases[] = {
      {"refused by the permissions", 0644, true, 0, EACCES, EACCES, "denied EACCES cause3", false, 1},
      {"refused by a policy", 0644, true, 0, 0, EACCES, "denied EACCES cause4", true, 2},
      {"allowed by an ACL", 0644, true, 0, 0, 0, "allowed", true, 1},
      {"bits that allow", 0666, true, 0, 0, 0, "allowed", true, 0},
      {"no ids", 0644, false, 0, EACCES, EACCES, "denied EACCES cause3", true, 1},
      {"a check that does not answer here", 0644, true, EPERM, EACCES, EACCES, "denied EACCES cause3", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    if (c.ids) host.SetIds(65534, 65534, {100});
    host.Put("/t", Folder({{"f", DT_REG}}));
    host.Put("/t/f", OfMode(S_IFREG | c.mode));
    if (c.f_ok) host.Fail("faccessat2 /t F_OK", c.f_ok);
    if (c.check) host.Fail("faccessat2 /t/f W_OK", c.check);
    if (c.open) host.Fail("openat /proc/self/fd/{/t/f} WRONLY", c.open);
    const std::vector<std::string> lines = Scanned(host, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "/t/f kind2 mode" + std::to_string(c.mode) + " | allowed | unknown note10 | " + c.write);
    EXPECT_EQ(host.Asked("openat /proc/self/fd/{/t/f} WRONLY"), c.opened);
    std::size_t checks = 0;
    for (const std::string& line : host.Log()) checks += line.rfind("faccessat2 /t/f", 0) == 0;
    EXPECT_EQ(checks, c.checks);
  }
}

// A file whose reading is refused is tried through a descriptor, where a read the permission bits
// refuse is asked of the access check first too: refused with EACCES, nothing is reopened.
TEST(ListedFile, AReadTheBitsRefuseIsAskedOfTheCheckFirst) {
  for (const bool ids : {false, true}) {
    SCOPED_TRACE(ids ? "ids known" : "no ids");
    ScriptedHostCalls host;
    if (ids) host.SetIds(65534, 65534, {});
    host.Put("/t", Folder({{"f", DT_REG}}));
    host.Put("/t/f", OfMode(S_IFREG | 0600));
    host.Fail("openat /t/f RDONLY NOFOLLOW", EACCES);
    host.Fail("openat /proc/self/fd/{/t/f} RDONLY", EACCES);
    host.Fail("openat /proc/self/fd/{/t/f} WRONLY", EACCES);
    host.Fail("faccessat2 /t/f R_OK", EACCES);
    host.Fail("faccessat2 /t/f W_OK", EACCES);
    const std::vector<std::string> lines = Scanned(host, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "/t/f kind2 mode384 | denied EACCES cause3 | unknown note10 | denied EACCES cause3");
    EXPECT_NE(host.Asked("openat /proc/self/fd/{/t/f} RDONLY"), ids);
    EXPECT_NE(host.Asked("openat /proc/self/fd/{/t/f} WRONLY"), ids);
  }
}

TEST(ListedFile, PermissionBitsForeseeARefusalByThemOnly) {
  const engine::ProcessIds nobody{65534, 65534, {100}};
  const struct {
    mode_t mode;
    uid_t uid;
    gid_t gid;
    engine::ProcessIds ids;
    bool read_refused, write_refused;
  } cases[] = {
      {0644, 0, 0, nobody, false, true},     {0666, 0, 0, nobody, false, false},
      {0600, 0, 0, nobody, true, true},      {0600, 65534, 0, nobody, false, false},
      {0066, 65534, 0, nobody, true, true},  {0446, 0, 100, nobody, false, true},
      {0424, 0, 100, nobody, true, false},   {0424, 0, 65534, nobody, true, false},
      {0442, 0, 100, nobody, false, true},   {0000, 0, 0, {0, 0, {}}, false, false},
  };
  for (const auto& c : cases) {
    struct statx status {};
    status.stx_mode = static_cast<std::uint16_t>(S_IFREG | c.mode);
    status.stx_uid = c.uid;
    status.stx_gid = c.gid;
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode << std::dec << " uid " << c.uid << " gid "
                                    << c.gid << " as " << c.ids.uid);
    EXPECT_EQ(engine::BitsRefuse(status, c.ids, engine::Asked::kRead), c.read_refused);
    EXPECT_EQ(engine::BitsRefuse(status, c.ids, engine::Asked::kWriteFile), c.write_refused);
  }
}

TEST(ListedFile, GoneOrUnreachableIsAnsweredAsThroughADescriptor) {
  for (const bool narrowing : {false, true}) {
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"gone", DT_REG}, {"hidden", DT_REG}}));
    host.Put("/t/hidden", OfMode(S_IFREG | 0644));
    host.FailBelow("/t/hidden", EACCES);
    host.Fail("openat /t/hidden RDONLY NOFOLLOW", EACCES);
    host.Fail("statx /t/hidden NOFOLLOW", EACCES);
    host.Fail("openat /t/hidden PATH NOFOLLOW", EACCES);
    EXPECT_EQ(Scanned(host, narrowing, engine::Rights{true, true, true}),
              (std::vector<std::string>{
                  "/t kind1 mode493 | allowed | allowed | allowed",
                  "/t/gone kind0 mode0 | unknown ENOENT | unknown ENOENT | unknown ENOENT",
                  "/t/hidden kind0 mode0 | denied EACCES | denied EACCES | denied EACCES",
              }));
  }
}

// The calls of a file tried by its name: one open per right, the status from the descriptor read,
// no O_PATH open; a write reopens the file read through /proc, or opens the name when none was
// read (or without /proc) and checks what it opened; a refusal's cause is asked of what is held,
// else of the name.
TEST(ListedFile, CostsOneOpenPerRightAndNoOPathOpen) {
  const struct {
    const char* what;
    void (*script)(ScriptedHostCalls&);
    std::vector<std::string> calls;
  } cases[] = {
      {"allowed", [](ScriptedHostCalls&) {},
       {"openat /t/f RDONLY NOFOLLOW = fd", "statx /t/f = 0", "fstatfs /t/f = 0",
        "openat /proc/self/fd/{/t/f} WRONLY = fd", "close /t/f", "close /t/f"}},
      // a refusal of the name says nothing of what stands there next: tried through a descriptor
      {"reading refused", [](ScriptedHostCalls& h) { h.Fail("openat /t/f RDONLY NOFOLLOW", EACCES); },
       {"openat /t/f RDONLY NOFOLLOW = EACCES", "openat /t/f PATH NOFOLLOW = fd", "statx /t/f = 0",
        "openat /proc/self/fd/{/t/f} RDONLY = fd", "close /t/f", "fstatfs /t/f = 0",
        "openat /proc/self/fd/{/t/f} WRONLY = fd", "close /t/f", "close /t/f"}},
      {"writing refused", [](ScriptedHostCalls& h) { h.Fail("openat /proc/self/fd/{/t/f} WRONLY", EACCES); },
       {"openat /t/f RDONLY NOFOLLOW = fd", "statx /t/f = 0", "fstatfs /t/f = 0",
        "openat /proc/self/fd/{/t/f} WRONLY = EACCES", "faccessat2 /t/f W_OK = 0", "close /t/f"}},
      // without /proc nothing is reopened, so nothing is opened by its name either
      {"no /proc", [](ScriptedHostCalls& h) { h.Fail("openat /proc/self/fd PATH", ENOENT); },
       {"openat /t/f PATH NOFOLLOW = fd", "statx /t/f = 0", "fstatfs /t/f = 0", "close /t/f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"f", DT_REG}}));
    host.Put("/t/f", OfMode(S_IFREG | 0644));
    c.script(host);
    Scanned(host, false);
    std::vector<std::string> calls;
    bool in_file = false;
    for (const std::string& line : host.Log()) {
      if (line.rfind("openat /t/f ", 0) == 0) in_file = true;
      if (!in_file || line.find("/t/f") == std::string::npos) continue;
      if (line.rfind("openat /proc/self/fd/{/t/f} ", 0) != 0 && line.find("/proc") != std::string::npos) continue;
      const std::size_t result = line.find(" = ");
      const bool descriptor = result != std::string::npos && std::isdigit(line[result + 3]) && line[result + 3] != '0';
      calls.push_back(descriptor ? line.substr(0, result) + " = fd" : line);
    }
    EXPECT_EQ(calls, c.calls);
    for (const int flags : host.FlagsOf("openat /t/f RDONLY NOFOLLOW")) {
      EXPECT_EQ(flags & (O_NONBLOCK | O_NOCTTY | O_NOFOLLOW), O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    }
  }
}

// A name the folder listed as a regular file may hold something else by the time it is opened:
// a FIFO put there is opened for reading only, without blocking, and is then tried as a FIFO is
// (never opened), with its true kind; a special file listed as one is never opened; a read-only
// mount refuses the write without a try.
TEST(ListedFile, ANameSwappedIsTriedAsWhatItHoldsNow) {
  {
    SCOPED_TRACE("a FIFO in place of the file listed");
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"f", DT_REG}}));
    host.Put("/t/f", OfMode(S_IFIFO | 0666));
    const std::vector<std::string> lines = Scanned(host, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "/t/f kind3 mode438 | unknown note2 check-allows | unknown note10 | unknown note2 check-allows");
    const std::vector<int> reads = host.FlagsOf("openat /t/f RDONLY NOFOLLOW");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_TRUE(reads[0] & O_NONBLOCK);
    EXPECT_FALSE(host.Asked("openat /t/f WRONLY"));
    EXPECT_FALSE(host.Asked("openat /t/f RDWR"));
    EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/t/f} RDONLY"));
  }
  for (const auto& [listed, mode] : {std::pair{DT_FIFO, S_IFIFO | 0666}, std::pair{DT_CHR, S_IFCHR | 0666},
                                     std::pair{DT_BLK, S_IFBLK | 0666}, std::pair{DT_SOCK, S_IFSOCK | 0666}}) {
    SCOPED_TRACE("a special file listed as one: mode " + std::to_string(mode));
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"f", static_cast<unsigned char>(listed)}}));
    host.Put("/t/f", OfMode(static_cast<mode_t>(mode)));
    Scanned(host, false);
    EXPECT_EQ(host.FlagsOf("openat /t/f PATH NOFOLLOW").size(), 1u);
    EXPECT_FALSE(host.Asked("openat /t/f RDONLY"));
    EXPECT_FALSE(host.Asked("openat /t/f WRONLY"));
    EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/t/f}"));
  }
  {
    SCOPED_TRACE("a read-only mount");
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"f", DT_REG}})).read_only = true;  // the mount's facts are asked of the folder
    Object file = OfMode(S_IFREG | 0600);
    file.read_only = true;
    host.Put("/t/f", file);
    host.Fail("openat /t/f RDONLY NOFOLLOW", EACCES);
    host.Fail("openat /proc/self/fd/{/t/f} RDONLY", EACCES);
    host.Fail("faccessat2 /t/f R_OK", EACCES);
    const std::vector<std::string> lines = Scanned(host, false);
    EXPECT_EQ(lines.back(), "/t/f kind2 mode384 | denied EACCES cause3 | unknown note10 | denied EROFS cause1");
    EXPECT_FALSE(host.Asked("openat /t/f WRONLY"));
  }
}

// Opened for reading and writing at once where the last files allowed both and the folder holds
// no mount point; refused, each right is tried alone and answers as ever.
TEST(ListedFile, IsOpenedForBothAtOnceOnlyWhereNoMountPointIsInItsFolder) {
  const struct {
    const char* what;
    const char* mountinfo;
    int at_once;  // the opens for reading and writing at once
    engine::Rights wanted = {};
    const char* list = "unknown note10";  // a file's list right
  } cases[] = {
      // a is the first of its mount, read alone; e follows d, which did not allow both
      {"no mount point in the folder", "1 0 8:1 / / rw - ext4 /dev/root rw\n", 3},
      {"listing not asked", "1 0 8:1 / / rw - ext4 /dev/root rw\n", 3, {true, false, true}, "unknown note14"},
      {"a mount point in the folder", "1 0 8:1 / / rw - ext4 /dev/root rw\n2 1 8:2 / /t/m rw - ext4 /dev/x rw\n", 0},
      {"no mount table", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/t", Folder({{"a", DT_REG}, {"b", DT_REG}, {"c", DT_REG}, {"d", DT_REG}, {"e", DT_REG}}));
    for (const char* name : {"/t/a", "/t/b", "/t/c", "/t/d", "/t/e"}) host.Put(name, OfMode(S_IFREG | 0644));
    if (c.mountinfo) {
      Object table = OfMode(S_IFREG | 0444);
      table.content = c.mountinfo;
      host.Put("/proc/self/mountinfo", table);
      host.Put("/", Folder({}));
    }
    host.Fail("openat /t/d RDWR NOFOLLOW", EACCES);  // then each alone: read allowed, write refused
    host.Fail("openat /proc/self/fd/{/t/d} WRONLY", EACCES);
    host.Fail("faccessat2 /t/d W_OK", EACCES);
    const std::vector<std::string> lines = Scanned(host, false, c.wanted);
    int at_once = 0;
    for (const char* name : {"/t/a", "/t/b", "/t/c", "/t/d", "/t/e"}) {
      at_once += static_cast<int>(host.FlagsOf("openat " + std::string(name) + " RDWR NOFOLLOW").size());
    }
    EXPECT_EQ(at_once, c.at_once);
    ASSERT_EQ(lines.size(), 6u);
    const std::string list = c.list;
    EXPECT_EQ(lines[3], "/t/c kind2 mode420 | allowed | " + list + " | allowed");
    EXPECT_EQ(lines[4], "/t/d kind2 mode420 | allowed | " + list + " | denied EACCES cause3");
    EXPECT_EQ(lines[5], "/t/e kind2 mode420 | allowed | " + list + " | allowed");
  }
}

}  // namespace
