// Why a right was refused, on the fake host calls as any user: the order the causes are decided
// in, the access check asked for each right, and that only a refused right costs a call.
#include "access/refusal_cause.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "access/errors.h"
#include "access/path_access.h"
#include "access/tree_scan.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using engine::Answer;
using engine::Cause;
using engine::Trial;
using Object = ScriptedHostCalls::Object;

const char* CauseName(Cause cause) {
  switch (cause) {
    case Cause::kUnknown: return "null";
    case Cause::kReadOnlyFileSystem: return "read-only-file-system";
    case Cause::kFileAttribute: return "file-attribute";
    case Cause::kPermissions: return "permissions";
    case Cause::kSecurityPolicy: return "security-policy";
  }
  return "?";
}

// A right as "allowed", "EACCES/permissions" (refused, with its cause), "unknown ENOENT".
std::string Shown(const Trial& trial) {
  const std::string error(engine::ErrorName(trial.error));
  switch (trial.answer) {
    case Answer::kAllowed: return trial.cause == Cause::kUnknown ? "allowed" : "allowed with a cause";
    case Answer::kDenied: return error + "/" + CauseName(trial.cause);
    case Answer::kUnknown: break;
  }
  if (trial.cause != Cause::kUnknown) return "unknown with a cause";
  return error.empty() ? "unknown" : "unknown " + error;
}

// The calls a cause costs, as the log shows them: every access check and statx asked.
std::string CauseCalls(const ScriptedHostCalls& host) {
  std::string calls;
  for (const std::string& line : host.Log()) {
    if (line.rfind("faccessat2 ", 0) == 0 || line.rfind("statx ", 0) == 0) calls += (calls.empty() ? "" : ", ") + line;
  }
  return calls;
}

Object File(std::uint64_t attributes = 0) {
  Object object;
  object.mode = S_IFREG | 0644;
  object.attributes = attributes;
  return object;
}
Object Folder(std::uint64_t attributes = 0) {
  Object object;
  object.attributes = attributes;
  return object;
}

struct Case {
  const char* what;
  std::function<void(ScriptedHostCalls&)> script;  // the object at /s and the failures
  std::string rights;                              // "read R; list R; write R"
  std::string calls;                               // the calls its causes cost
};

constexpr char kFileRead[] = "openat /proc/self/fd/{/s} RDONLY";
constexpr char kFileWrite[] = "openat /proc/self/fd/{/s} WRONLY";
constexpr char kFileAppend[] = "openat /proc/self/fd/{/s} WRONLY APPEND";
constexpr char kFolderList[] = "openat /s RDONLY DIR";
constexpr char kFolderWrite[] = "openat /s/. TMPFILE";

TEST(RefusalCause, IsDecidedInOrderFromTheObjectAlreadyOpenForRefusedRightsOnly) {
  const std::vector<Case> cases = {
      {"every right allowed: nothing is asked", [](auto& h) { h.Put("/s", File()); },
       "read allowed; list unknown; write allowed", ""},
      {"a read-only file system says it all", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileWrite, EROFS);
       }, "read allowed; list unknown; write EROFS/read-only-file-system", ""},
      {"EROFS comes first, even on an immutable file", [](auto& h) {
         h.Put("/s", File(STATX_ATTR_IMMUTABLE));
         h.Fail(kFileWrite, EROFS);
       }, "read allowed; list unknown; write EROFS/read-only-file-system", ""},
      {"an immutable file refuses writing with EPERM", [](auto& h) {
         h.Put("/s", File(STATX_ATTR_IMMUTABLE));
         h.Fail(kFileWrite, EPERM);
         h.Fail(kFileAppend, EPERM);
       }, "read allowed; list unknown; write EPERM/file-attribute", "statx /s = 0"},
      {"an append-only file whose appending is refused too: the append's refusal says why", [](auto& h) {
         h.Put("/s", File(STATX_ATTR_APPEND));
         h.Fail(kFileWrite, EPERM);
         h.Fail(kFileAppend, EACCES);
       }, "read allowed; list unknown; write EACCES/security-policy", "faccessat2 /s W_OK = 0"},
      {"EACCES never comes from an attribute: the access check tells", [](auto& h) {
         h.Put("/s", File(STATX_ATTR_APPEND));
         h.Fail(kFileWrite, EACCES);
         h.Fail("faccessat2 /s W_OK", EACCES);
       }, "read allowed; list unknown; write EACCES/permissions", "faccessat2 /s W_OK = EACCES"},
      {"EPERM on a file without an attribute goes to the access check", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileWrite, EPERM);
         h.Fail(kFileAppend, EPERM);
       }, "read allowed; list unknown; write EPERM/security-policy", "statx /s = 0, faccessat2 /s W_OK = 0"},
      {"an immutable file's refused read is not the attribute's", [](auto& h) {
         h.Put("/s", File(STATX_ATTR_IMMUTABLE));
         h.Fail(kFileRead, EACCES);
         h.Fail("faccessat2 /s R_OK", EACCES);
       }, "read EACCES/permissions; list unknown; write allowed", "faccessat2 /s R_OK = EACCES"},
      {"the access check refuses reading too: the permissions", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileRead, EACCES);
         h.Fail(kFileWrite, EACCES);
         h.Fail("faccessat2 /s R_OK", EACCES);
         h.Fail("faccessat2 /s W_OK", EACCES);
       }, "read EACCES/permissions; list unknown; write EACCES/permissions",
       "faccessat2 /s R_OK = EACCES, faccessat2 /s W_OK = EACCES"},
      {"the access check allows what the open was refused: a policy", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileRead, EACCES);
       }, "read EACCES/security-policy; list unknown; write allowed", "faccessat2 /s R_OK = 0"},
      {"a folder's listing is checked for reading, its write for writing and searching", [](auto& h) {
         h.Put("/s", Folder());
         h.Fail(kFolderList, EACCES);
         h.Fail(kFolderWrite, EACCES);
         h.Fail("faccessat2 /s R_OK", EACCES);
       }, "read allowed; list EACCES/permissions; write EACCES/security-policy",
       "faccessat2 /s R_OK = EACCES, faccessat2 /s W_OK X_OK = 0"},
      {"an immutable folder refuses a new file with EPERM", [](auto& h) {
         h.Put("/s", Folder(STATX_ATTR_IMMUTABLE));
         h.Fail(kFolderWrite, EPERM);
       }, "read allowed; list allowed; write EPERM/file-attribute", "statx /s = 0"},
      {"a kernel without faccessat2 tells nothing", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileRead, EACCES);
         h.Fail("faccessat2 /s R_OK", ENOSYS);
       }, "read EACCES/null; list unknown; write allowed", "faccessat2 /s R_OK = ENOSYS"},
      {"a read-only mount met by the check, not by the try, is no permission's", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileWrite, EACCES);
         h.Fail("faccessat2 /s W_OK", EROFS);
       }, "read allowed; list unknown; write EACCES/null", "faccessat2 /s W_OK = EROFS"},
      {"attributes that cannot be read leave it to the access check", [](auto& h) {
         h.Put("/s", File(STATX_ATTR_IMMUTABLE));
         h.Fail(kFileWrite, EPERM);
         h.Fail(kFileAppend, EPERM);
         h.Fail("statx /s", EIO);
         h.Fail("faccessat2 /s W_OK", EPERM);
       }, "read allowed; list unknown; write EPERM/permissions",
       "statx /s = EIO, faccessat2 /s W_OK = EPERM, faccessat2 /s F_OK = 0"},
      {"a check refused whatever it asks (a seccomp filter) tells nothing", [](auto& h) {
         h.Put("/s", File());
         h.Fail(kFileWrite, EPERM);
         h.Fail(kFileAppend, EPERM);
         h.Fail("faccessat2 /s W_OK", EPERM);
         h.Fail("faccessat2 /s F_OK", EPERM);
       }, "read allowed; list unknown; write EPERM/null",
       "statx /s = 0, faccessat2 /s W_OK = EPERM, faccessat2 /s F_OK = EPERM"},
      {"an object not reached has no object to ask", [](auto& h) {
         h.Put("/s", File());
         h.Fail("openat /s PATH", EACCES);
       }, "read EACCES/null; list EACCES/null; write EACCES/null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Folder());
    c.script(host);
    const engine::PathAccess access = engine::TryPath(host, "/s", engine::Rights{});
    const std::string rights = "read " + Shown(access.read) + "; list " + Shown(access.list) + "; write " + Shown(access.write);
    EXPECT_EQ(rights, c.rights);
    EXPECT_EQ(CauseCalls(host), c.calls);
  }
}

// A scan tells each cause from the statx it made of the object anyway: an attribute costs no
// call of its own, and a folder whose listing is refused is checked once for reading and listing.
TEST(RefusalCause, AScanAsksNoMoreThanTheRefusedRightsNeed) {
  ScriptedHostCalls host;
  host.Put("/t", Folder());
  host.Put("/t", [] {
    Object top;
    top.entries = {{"frozen", DT_REG}, {"mine", DT_REG}, {"shut", DT_DIR}};
    return top;
  }());
  host.Put("/t/frozen", File(STATX_ATTR_IMMUTABLE));
  host.Put("/t/mine", File());
  host.Put("/t/shut", Folder());
  host.Fail("openat /proc/self/fd/{/t/frozen} WRONLY", EPERM);
  host.Fail("openat /proc/self/fd/{/t/frozen} WRONLY APPEND", EPERM);
  host.Fail("openat /proc/self/fd/{/t/shut} RDONLY DIR", EACCES);
  host.Fail("faccessat2 /t/shut R_OK", EACCES);

  struct Recorder final : engine::ScanSink {
    void Found(const engine::ScannedObject& object) override {
      lines.push_back(std::string(object.path) + " " + Shown(object.read) + " " + Shown(object.list) + " " +
                      Shown(object.write));
    }
    void Changed(std::string_view) override {}
    std::vector<std::string> lines;
  } recorder;
  engine::ScanTree(host, "/t", engine::ScanRequest{}, recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "/t allowed allowed allowed",
                                "/t/frozen allowed unknown EPERM/file-attribute",
                                "/t/mine allowed unknown allowed",
                                "/t/shut EACCES/permissions EACCES/permissions allowed",
                            }));
  std::vector<std::string> checks;
  std::size_t statx_of_frozen = 0;
  for (const std::string& line : host.Log()) {
    if (line.rfind("faccessat2 ", 0) == 0) checks.push_back(line);
    if (line.rfind("statx /t/frozen", 0) == 0) ++statx_of_frozen;
  }
  EXPECT_EQ(checks, (std::vector<std::string>{"faccessat2 /t/shut R_OK = EACCES"}));
  EXPECT_EQ(statx_of_frozen, 1u) << "the attribute comes from the statx the scan made anyway";
}

}  // namespace

namespace {

using engine::Note;

// A right with its cause, its note and whether the access check allows it: "EACCES/permissions",
// "unknown (fifo)", "unknown EOPNOTSUPP (no-unnamed-files) [the check allows]".
std::string ShownWithNote(const Trial& trial) {
  std::string shown = Shown(trial);
  switch (trial.note) {
    case Note::kFifoNotOpened: shown += " (fifo)"; break;
    case Note::kSocketNotOpened: shown += " (socket)"; break;
    case Note::kDeviceNotOpened: shown += " (device)"; break;
    case Note::kOverlay: shown += " (overlay)"; break;
    case Note::kFuse: shown += " (fuse)"; break;
    case Note::kNoUnnamedFiles: shown += " (no-unnamed-files)"; break;
    case Note::kNone: break;
    default: shown += " (other)"; break;
  }
  if (trial.check_allows) shown += " [the check allows]";
  return shown;
}

Object OfKind(mode_t mode, long fs_type, std::uint64_t attributes = 0) {
  Object object;
  object.mode = mode;
  object.fs_type = fs_type;
  object.attributes = attributes;
  return object;
}

// What TryPath and a scan of /s (the same answers, or the test fails) find for its read and
// write after `script`, and the access checks they asked: "read R; write W | faccessat2 … = E".
std::string TriedAndScanned(const Object& object, const std::function<void(ScriptedHostCalls&)>& script) {
  ScriptedHostCalls host;
  host.Put("/", Folder());
  host.Put("/s", object);
  script(host);
  const engine::PathAccess access = engine::TryPath(host, "/s", engine::Rights{});
  const std::string tried = "read " + ShownWithNote(access.read) + "; write " + ShownWithNote(access.write);
  const std::string checks = CauseCalls(host);
  struct Recorder final : engine::ScanSink {
    void Found(const engine::ScannedObject& object) override {
      found = "read " + ShownWithNote(object.read) + "; write " + ShownWithNote(object.write);
    }
    void Changed(std::string_view) override {}
    std::string found;
  } scanned;
  engine::ScanTree(host, "/s", engine::ScanRequest{}, scanned);
  EXPECT_EQ(scanned.found, tried) << "a scan answers as a path's try does";
  if (!S_ISREG(object.mode) && !S_ISDIR(object.mode)) {
    for (const std::string& line : host.Log()) {
      const bool opened = line.rfind("openat /s ", 0) == 0 || line.rfind("openat /proc/self/fd/{/s}", 0) == 0;
      const bool harmless = line.find(" PATH") != std::string::npos || line.find(" DIR") != std::string::npos;
      EXPECT_FALSE(opened && !harmless) << "a FIFO, socket or device is never opened: " << line;
    }
  }
  return tried + " | " + checks;
}

const auto kNothing = [](ScriptedHostCalls&) {};

// Where a try would act (a FIFO, a socket, a device is never opened; a file's write on overlayfs
// would copy it up; a folder's write where no unnamed file can be made), the kernel's access
// check on the O_PATH descriptor decides a refusal on a local file system: its refusal is the
// open's, with its cause; its allowance leaves the right unknown, saying the check allows it; a
// check that cannot tell decides nothing. A path's try and a scan answer alike.
TEST(AccessCheck, DecidesARefusalWhereATryWouldAct) {
  const auto refusing = [](std::vector<const char*> keys, int error = EACCES) {
    return [keys, error](ScriptedHostCalls& h) {
      for (const char* key : keys) h.Fail(key, error);
    };
  };
  const std::vector<const char*> both = {"faccessat2 /s R_OK", "faccessat2 /s W_OK"};
  const auto unnamed = [](std::function<void(ScriptedHostCalls&)> then) {
    return [then](ScriptedHostCalls& h) {
      h.Fail(kFolderWrite, EOPNOTSUPP);
      then(h);
    };
  };
  const struct {
    const char* what;
    Object object;
    std::function<void(ScriptedHostCalls&)> script;
    std::string found;
  } cases[] = {
      {"a FIFO the check refuses", OfKind(S_IFIFO | 0600, EXT4_SUPER_MAGIC), refusing(both),
       "read EACCES/permissions; write EACCES/permissions | faccessat2 /s R_OK = EACCES, faccessat2 /s F_OK = 0, faccessat2 /s W_OK = EACCES, faccessat2 /s F_OK = 0"},
      {"a FIFO the check allows", OfKind(S_IFIFO | 0666, EXT4_SUPER_MAGIC), kNothing,
       "read unknown (fifo) [the check allows]; write unknown (fifo) [the check allows] | "
       "faccessat2 /s R_OK = 0, faccessat2 /s W_OK = 0"},
      {"a socket the check refuses for writing only", OfKind(S_IFSOCK | 0644, TMPFS_MAGIC),
       refusing({"faccessat2 /s W_OK"}),
       "read unknown (socket) [the check allows]; write EACCES/permissions | "
       "faccessat2 /s R_OK = 0, faccessat2 /s W_OK = EACCES, faccessat2 /s F_OK = 0"},
      {"a socket the check allows", OfKind(S_IFSOCK | 0666, TMPFS_MAGIC), kNothing,
       "read unknown (socket) [the check allows]; write unknown (socket) [the check allows] | "
       "faccessat2 /s R_OK = 0, faccessat2 /s W_OK = 0"},
      {"a character device the check refuses", OfKind(S_IFCHR | 0600, TMPFS_MAGIC), refusing(both),
       "read EACCES/permissions; write EACCES/permissions | faccessat2 /s R_OK = EACCES, faccessat2 /s F_OK = 0, faccessat2 /s W_OK = EACCES, faccessat2 /s F_OK = 0"},
      {"a character device the check allows", OfKind(S_IFCHR | 0666, TMPFS_MAGIC), kNothing,
       "read unknown (device) [the check allows]; write unknown (device) [the check allows] | "
       "faccessat2 /s R_OK = 0, faccessat2 /s W_OK = 0"},
      {"a block device the check refuses", OfKind(S_IFBLK | 0600, EXT4_SUPER_MAGIC), refusing(both),
       "read EACCES/permissions; write EACCES/permissions | faccessat2 /s R_OK = EACCES, faccessat2 /s F_OK = 0, faccessat2 /s W_OK = EACCES, faccessat2 /s F_OK = 0"},
      {"an immutable block device: EPERM from its attribute", OfKind(S_IFBLK | 0666, EXT4_SUPER_MAGIC,
       STATX_ATTR_IMMUTABLE), refusing({"faccessat2 /s W_OK"}, EPERM),
       "read unknown (device) [the check allows]; write EPERM/file-attribute | "
       "faccessat2 /s R_OK = 0, faccessat2 /s W_OK = EPERM, faccessat2 /s F_OK = 0, statx /s = 0"},
      {"a block device the check allows", OfKind(S_IFBLK | 0666, EXT4_SUPER_MAGIC), kNothing,
       "read unknown (device) [the check allows]; write unknown (device) [the check allows] | "
       "faccessat2 /s R_OK = 0, faccessat2 /s W_OK = 0"},
      {"a file on overlayfs the check refuses writing", OfKind(S_IFREG | 0644, OVERLAYFS_SUPER_MAGIC),
       refusing({"faccessat2 /s W_OK"}), "read allowed; write EACCES/permissions | faccessat2 /s W_OK = EACCES, faccessat2 /s F_OK = 0"},
      {"a file on a read-only overlayfs", OfKind(S_IFREG | 0666, OVERLAYFS_SUPER_MAGIC),
       refusing({"faccessat2 /s W_OK"}, EROFS),
       "read allowed; write EROFS/read-only-file-system | faccessat2 /s W_OK = EROFS, faccessat2 /s F_OK = 0"},
      {"a file on overlayfs the check allows writing", OfKind(S_IFREG | 0666, OVERLAYFS_SUPER_MAGIC), kNothing,
       "read allowed; write unknown (overlay) [the check allows] | faccessat2 /s W_OK = 0"},
      {"a folder without unnamed files the check refuses writing", OfKind(S_IFDIR | 0755, DEVPTS_SUPER_MAGIC),
       unnamed(refusing({"faccessat2 /s W_OK X_OK"})),
       "read allowed; write EACCES/permissions | faccessat2 /s W_OK X_OK = EACCES, faccessat2 /s F_OK = 0"},
      {"a folder without unnamed files the check allows writing", OfKind(S_IFDIR | 0777, PROC_SUPER_MAGIC),
       unnamed(kNothing),
       "read allowed; write unknown EOPNOTSUPP (no-unnamed-files) [the check allows] | faccessat2 /s W_OK X_OK = 0"},
      {"a kernel without faccessat2", OfKind(S_IFIFO | 0600, EXT4_SUPER_MAGIC), refusing(both, ENOSYS),
       "read unknown (fifo); write unknown (fifo) | faccessat2 /s R_OK = ENOSYS, faccessat2 /s W_OK = ENOSYS"},
      {"a check refused whatever it asks (a seccomp filter)", OfKind(S_IFCHR | 0600, TMPFS_MAGIC),
       refusing({"faccessat2 /s R_OK", "faccessat2 /s W_OK", "faccessat2 /s F_OK"}, EPERM),
       "read unknown (device); write unknown (device) | faccessat2 /s R_OK = EPERM, faccessat2 /s F_OK = EPERM, "
       "faccessat2 /s W_OK = EPERM, faccessat2 /s F_OK = EPERM"},
      // A filter may give any errno: one that looks like the check's own refusal is not, when
      // asking whether the object held is there is refused too.
      {"a check refused with EACCES whatever it asks (a seccomp filter)", OfKind(S_IFIFO | 0666, EXT4_SUPER_MAGIC),
       refusing({"faccessat2 /s R_OK", "faccessat2 /s W_OK", "faccessat2 /s F_OK"}, EACCES),
       "read unknown (fifo); write unknown (fifo) | faccessat2 /s R_OK = EACCES, faccessat2 /s F_OK = EACCES, "
       "faccessat2 /s W_OK = EACCES, faccessat2 /s F_OK = EACCES"},
      {"a check that fails otherwise", OfKind(S_IFREG | 0644, OVERLAYFS_SUPER_MAGIC),
       refusing({"faccessat2 /s W_OK"}, EIO), "read allowed; write unknown (overlay) | faccessat2 /s W_OK = EIO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TriedAndScanned(c.object, c.script), c.found);
  }
}

// The access check is a request to a FUSE file system's server, and a network file system's may
// be a guess or a request too: on those, and on a type not known to be local, it is never asked.
TEST(AccessCheck, IsNeverAskedOnFuseOrANetworkFileSystem) {
  const struct {
    const char* what;
    mode_t mode;
    std::string untried;
  } kinds[] = {
      {"a FIFO", S_IFIFO | 0600, "read unknown (fifo); write unknown (fifo)"},
      {"a socket", S_IFSOCK | 0600, "read unknown (socket); write unknown (socket)"},
      {"a device", S_IFCHR | 0600, "read unknown (device); write unknown (device)"},
      {"a folder without unnamed files", S_IFDIR | 0700, "read allowed; write unknown EOPNOTSUPP (no-unnamed-files)"},
  };
  for (const long fs_type : {long{FUSE_SUPER_MAGIC}, long{NFS_SUPER_MAGIC}, long{CIFS_SUPER_MAGIC},
                             long{SMB2_SUPER_MAGIC}, long{V9FS_MAGIC}, long{CEPH_SUPER_MAGIC}, long{AFS_FS_MAGIC},
                             0x12345678L}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + " on " + std::to_string(fs_type));
      EXPECT_EQ(TriedAndScanned(OfKind(kind.mode, fs_type),
                                [](ScriptedHostCalls& h) {
                                  h.Fail(kFolderWrite, EOPNOTSUPP);
                                  for (const char* key : {"faccessat2 /s R_OK", "faccessat2 /s W_OK",
                                                          "faccessat2 /s W_OK X_OK"}) {
                                    h.Fail(key, EACCES);
                                  }
                                }),
                kind.untried + " | ");
    }
  }
  // A file's write on FUSE is handed to the server, so it is not tried, nor checked.
  EXPECT_EQ(TriedAndScanned(OfKind(S_IFREG | 0600, FUSE_SUPER_MAGIC),
                            [](ScriptedHostCalls& h) { h.Fail("faccessat2 /s W_OK", EACCES); }),
            "read allowed; write unknown (fuse) | ");
}

// No right applies to a link below a scanned tree's top, so not even the access check is asked.
TEST(AccessCheck, IsNeverAskedOfALinkBelowAScannedTop) {
  ScriptedHostCalls host;
  host.Put("/", Folder());
  host.Put("/t", [] {
    Object top;
    top.entries = {{"l", DT_LNK}};
    return top;
  }());
  Object link = OfKind(S_IFLNK | 0777, EXT4_SUPER_MAGIC);
  link.content = "elsewhere";
  host.Put("/t/l", link);
  struct Recorder final : engine::ScanSink {
    void Found(const engine::ScannedObject& object) override {
      if (object.path == "/t/l") found = "read " + ShownWithNote(object.read) + "; write " + ShownWithNote(object.write);
    }
    void Changed(std::string_view) override {}
    std::string found;
  } scanned;
  engine::ScanTree(host, "/t", engine::ScanRequest{}, scanned);
  EXPECT_EQ(scanned.found, "read unknown (other); write unknown (other)");
  EXPECT_FALSE(host.Asked("faccessat2 /t/l"));
}

// A shortage of the process met while asking the file system's type or the check ends the run,
// in a path's try as in a scan: it is never taken for the check's answer.
TEST(AccessCheck, AShortageMetOnTheWayEndsTheRun) {
  const struct {
    Object object;
    const char* call;
  } cases[] = {
      {OfKind(S_IFIFO | 0600, EXT4_SUPER_MAGIC), "fstatfs /s"},
      {OfKind(S_IFCHR | 0600, TMPFS_MAGIC), "faccessat2 /s R_OK"},
      {OfKind(S_IFDIR | 0755, DEVPTS_SUPER_MAGIC), "fstatfs /s"},
      {OfKind(S_IFREG | 0644, OVERLAYFS_SUPER_MAGIC), "faccessat2 /s W_OK"},
  };
  for (const auto& c : cases) {
    for (const bool scan : {false, true}) {
      SCOPED_TRACE(std::string(c.call) + (scan ? " in a scan" : ""));
      ScriptedHostCalls host;
      host.Put("/", Folder());
      host.Put("/s", c.object);
      host.Fail(kFolderWrite, EOPNOTSUPP);
      host.Fail(c.call, ENOMEM);
      struct Ignored final : engine::ScanSink {
        void Found(const engine::ScannedObject&) override {}
        void Changed(std::string_view) override {}
      } ignored;
      if (scan) {
        EXPECT_THROW(engine::ScanTree(host, "/s", engine::ScanRequest{}, ignored), engine::ProcessShortage);
      } else {
        EXPECT_THROW(engine::TryPath(host, "/s", engine::Rights{}), engine::ProcessShortage);
      }
    }
  }
}

}  // namespace
