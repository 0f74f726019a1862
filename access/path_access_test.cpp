// The engine's rules, tried on the fake host calls as any user: which answers refuse, which are
// never tried, and what each try opens.
#include "access/path_access.h"

#include <fcntl.h>
#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/access_stop.h"
#include "access/errors.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using engine::Answer;
using engine::Kind;
using engine::Note;
using engine::PathAccess;
using engine::Rights;
using engine::Trial;
using Object = ScriptedHostCalls::Object;

const char* NoteName(Note note) {
  switch (note) {
    case Note::kNone: return "";
    case Note::kNotAsked: return "not-asked";
    case Note::kFifoNotOpened: return "fifo";
    case Note::kSocketNotOpened: return "socket";
    case Note::kDeviceNotOpened: return "device";
    case Note::kNoProc: return "no-proc";
    case Note::kReplaced: return "replaced";
    case Note::kOverlay: return "overlay";
    case Note::kFuse: return "fuse";
    case Note::kNoUnnamedFiles: return "no-unnamed-files";
    case Note::kNotAFolder: return "not-a-folder";
    case Note::kNoPath: return "no-path";
    case Note::kAppendOnly: return "append-only";
    case Note::kLink: return "link";
    case Note::kNotAskedByOnly: return "not-asked-by-only";
  }
  return "?";
}

// A right as "allowed", "denied EACCES", "unknown ENOENT", "unknown (overlay)".
std::string Shown(const Trial& trial) {
  std::string shown = trial.answer == Answer::kAllowed ? "allowed" : trial.answer == Answer::kDenied ? "denied" : "unknown";
  if (trial.error != 0) shown += " " + std::string(engine::ErrorName(trial.error));
  if (trial.note != Note::kNone) shown += " (" + std::string(NoteName(trial.note)) + ")";
  if (trial.check_allows) shown += " [the check allows]";
  return shown;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kUnreached: return "unreached";
    case Kind::kDirectory: return "directory";
    case Kind::kFile: return "file";
    case Kind::kFifo: return "fifo";
    case Kind::kSocket: return "socket";
    case Kind::kCharacterDevice: return "char-device";
    case Kind::kBlockDevice: return "block-device";
    case Kind::kLink: return "link";
  }
  return "?";
}

// What a try found, on one line.
std::string Shown(const PathAccess& access) {
  std::string shown = KindName(access.kind);
  if (access.resolved) shown += " at " + *access.resolved;
  if (access.stop) shown += ", stops at " + access.stop->path + " " + std::string(engine::ErrorName(access.stop->error));
  shown += "; read " + Shown(access.read) + "; list " + Shown(access.list) + "; write " + Shown(access.write);
  if (access.create) shown += "; create " + Shown(*access.create);
  return shown;
}

Object Directory(std::vector<std::pair<std::string, unsigned char>> entries = {}) {
  Object object;
  object.entries = std::move(entries);
  return object;
}
Object OfMode(mode_t mode, long fs_type = 0xEF53) {
  Object object;
  object.mode = mode;
  object.fs_type = fs_type;
  return object;
}

struct Case {
  const char* what;
  std::function<void(ScriptedHostCalls&)> script;  // the objects at /s and the failures
  std::string found;                               // what the try of /s finds
};

void ExpectEach(const std::vector<Case>& cases, Rights wanted = Rights{}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Directory());
    c.script(host);
    EXPECT_EQ(Shown(engine::TryPath(host, "/s", wanted)), c.found);
    EXPECT_EQ(host.OpenNow(), 0u);
    EXPECT_LE(host.MostOpen(), 3u);
  }
}

TEST(TryPath, AnswersEachRightByWhatItsTryMet) {
  ExpectEach({
      {"a folder that allows everything", [](auto& h) { h.Put("/s", Directory()); },
       "directory at /s; read allowed; list allowed; write allowed"},
      {"a file that allows everything; listing it does not apply", [](auto& h) { h.Put("/s", OfMode(S_IFREG)); },
       "file at /s; read allowed; list unknown (not-a-folder); write allowed"},
      {"no read permission", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} RDONLY", EACCES);
       }, "file at /s; read denied EACCES; list unknown (not-a-folder); write allowed"},
      {"a read-only file system refuses the unnamed file", [](auto& h) {
         h.Put("/s", Directory());
         h.Fail("openat /s/. TMPFILE", EROFS);
       }, "directory at /s; read allowed; list allowed; write denied EROFS"},
      {"a lease another process holds is no refusal and no shortage", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} WRONLY", EAGAIN);
       }, "file at /s; read allowed; list unknown (not-a-folder); write unknown EAGAIN"},
      {"a file that may only be appended to", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} WRONLY", EPERM);
       }, "file at /s; read allowed; list unknown (not-a-folder); write allowed (append-only)"},
      {"a policy or an attribute refuses writing and appending: the first answer stands", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} WRONLY", EPERM);
         h.Fail("openat /proc/self/fd/{/s} WRONLY APPEND", EPERM);
       }, "file at /s; read allowed; list unknown (not-a-folder); write denied EPERM"},
      {"an append that cannot be told leaves the write refused as it was", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} WRONLY", EPERM);
         h.Fail("openat /proc/self/fd/{/s} WRONLY APPEND", EIO);
       }, "file at /s; read allowed; list unknown (not-a-folder); write denied EPERM"},
      {"a refusal of writing other than EPERM is not tried as appending", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} WRONLY", EACCES);
       }, "file at /s; read allowed; list unknown (not-a-folder); write denied EACCES"},
      {"a name the kernel cannot hand out: the object is still tried", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("readlinkat /proc/self/fd/{/s}", ENAMETOOLONG);
       }, "file; read allowed; list unknown (not-a-folder); write allowed"},
      {"any other failure says nothing about the right", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} RDONLY", EIO);
       }, "file at /s; read unknown EIO; list unknown (not-a-folder); write allowed"},
      {"a folder that cannot be listed", [](auto& h) {
         h.Put("/s", Directory());
         h.Fail("openat /proc/self/fd/{/s} RDONLY DIR", EACCES);
       }, "directory at /s; read allowed; list denied EACCES; write allowed"},
      {"a folder whose entries cannot be read", [](auto& h) {
         h.Put("/s", Directory());
         h.Fail("getdents64 /s", EIO);
       }, "directory at /s; read allowed; list unknown EIO; write allowed"},
      {"a file system that makes no unnamed files", [](auto& h) {
         h.Put("/s", Directory());
         h.Fail("openat /s/. TMPFILE", EOPNOTSUPP);
       }, "directory at /s; read allowed; list allowed; write unknown EOPNOTSUPP (no-unnamed-files) "
          "[the check allows]"},
      {"overlayfs: writing would copy the file up", [](auto& h) { h.Put("/s", OfMode(S_IFREG, OVERLAYFS_SUPER_MAGIC)); },
       "file at /s; read allowed; list unknown (not-a-folder); write unknown (overlay) [the check allows]"},
      {"FUSE: writing would be handed to the server", [](auto& h) { h.Put("/s", OfMode(S_IFREG, FUSE_SUPER_MAGIC)); },
       "file at /s; read allowed; list unknown (not-a-folder); write unknown (fuse)"},
      {"a FIFO is never opened", [](auto& h) { h.Put("/s", OfMode(S_IFIFO)); },
       "fifo at /s; read unknown (fifo) [the check allows]; list unknown (not-a-folder); "
       "write unknown (fifo) [the check allows]"},
      {"a socket is never opened", [](auto& h) { h.Put("/s", OfMode(S_IFSOCK)); },
       "socket at /s; read unknown (socket) [the check allows]; list unknown (not-a-folder); "
       "write unknown (socket) [the check allows]"},
      {"a device is never opened", [](auto& h) { h.Put("/s", OfMode(S_IFCHR)); },
       "char-device at /s; read unknown (device) [the check allows]; list unknown (not-a-folder); "
       "write unknown (device) [the check allows]"},
  });
}

// Only /proc/self/fd of the kernel's own /proc reopens the very object; without it a folder is
// reopened by its path, as a folder only (a FIFO put in its place is never opened), and must
// still be the same folder.
TEST(TryPath, WithoutTheKernelsProcReadsAFolderByPathOnlyAsTheSameFolder) {
  const auto no_proc = [](ScriptedHostCalls& h) {
    h.Put("/proc/self/fd", OfMode(S_IFDIR, 0x01021994));  // a tmpfs mounted over /proc
    h.Put("/fifo", OfMode(S_IFIFO));
    h.Put("/other", Directory());
  };
  ExpectEach({
      {"the same folder", [&](auto& h) { no_proc(h); h.Put("/s", Directory()); },
       "directory; read allowed; list allowed; write allowed"},
      {"a regular file is not reopened", [&](auto& h) { no_proc(h); h.Put("/s", OfMode(S_IFREG)); },
       "file; read unknown (no-proc); list unknown (not-a-folder); write unknown (no-proc)"},
      {"a FIFO put in the folder's place is not opened", [&](auto& h) {
         no_proc(h);
         h.Put("/s", Directory());
         h.Redirect("openat /s RDONLY DIR", "/fifo");
       }, "directory; read unknown ENOTDIR; list unknown ENOTDIR; write allowed"},
      {"another folder put in its place gives no answer", [&](auto& h) {
         no_proc(h);
         h.Put("/s", Directory());
         h.Redirect("openat /s RDONLY DIR", "/other");
       }, "directory; read unknown (replaced); list allowed; write allowed"},
  });
  ScriptedHostCalls host;
  no_proc(host);
  host.Put("/s", OfMode(S_IFIFO));
  engine::TryPath(host, "/s", Rights{});
  for (const std::string& line : host.Log()) {
    EXPECT_TRUE(line.rfind("openat /s ", 0) != 0 || line.rfind("openat /s PATH", 0) == 0 ||
                line.rfind("openat /s RDONLY DIR", 0) == 0)
        << line;  // the FIFO is opened only as O_PATH, or as a folder, which the kernel refuses
  }
}

TEST(TryPath, TriesOnlyTheRightsAskedFor) {
  ScriptedHostCalls host;
  host.Put("/", Directory());
  host.Put("/s", Directory());
  EXPECT_EQ(Shown(engine::TryPath(host, "/s", Rights{false, true, false})),
            "directory at /s; read unknown (not-asked); list allowed; write unknown (not-asked)");
  EXPECT_FALSE(host.Asked("openat /s/. TMPFILE"));
  EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/s} RDONLY ="));
}

TEST(TryPath, SaysWhereAccessStopsForAnObjectNotReached) {
  ExpectEach({
      {"a missing last segment: the segment itself", [](auto& h) { h.Put("/a", Directory()); h.Put("/a/b", Directory()); },
       "unreached, stops at /s ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; create allowed"},
  });
  const struct {
    const char* what;
    std::function<void(ScriptedHostCalls&)> script;
    std::string found;
  } cases[] = {
      {"a folder that cannot be searched stops access itself",
       [](auto& h) {
         h.Put("/a", Directory());
         h.Put("/a/b", Directory());
         h.Put("/a/b/c", OfMode(S_IFREG));
         h.Fail("openat /a/b/c PATH", EACCES);
         h.Fail("openat /a/b PATH", EACCES);
       },
       "unreached, stops at /a EACCES; read denied EACCES; list denied EACCES; write denied EACCES"},
      {"a segment that is no folder stops access at the last folder",
       [](auto& h) {
         h.Put("/a", Directory());
         h.Put("/a/b", OfMode(S_IFREG));
         h.Fail("openat /a/b/c PATH", ENOTDIR);
         h.Fail("openat /a/b/c PATH", ENOTDIR);
       },
       "unreached, stops at /a/b ENOTDIR; read unknown ENOTDIR; list unknown ENOTDIR; write unknown ENOTDIR"},
      {"a link is named itself, whatever stopped the walk behind it",
       [](auto& h) {
         h.Put("/a", Directory());
         h.PutLink("/a/b");
         h.Fail("openat /a/b/c PATH", EACCES);
         h.Fail("openat /a/b PATH", EACCES);
       },
       "unreached, stops at /a/b EACCES; read denied EACCES; list denied EACCES; write denied EACCES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Directory());
    c.script(host);
    EXPECT_EQ(Shown(engine::TryPath(host, "/a/b/c", Rights{})), c.found);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// A missing path can be made as `mkdir -p` and then the name would make it, by writing to the
// last folder reached, the one that holds its first missing segment: that folder's write is
// tried once, as a directory's write is (an unnamed file), only when write is wanted. A segment
// refused or no folder stops the walk otherwise, and nothing is made there; a link whose target
// is missing is a name already there, and creating through it would make its target elsewhere;
// a ".." below the first missing segment leads out of the folders made.
TEST(TryPath, TriesMakingAMissingPathAtItsFirstMissingSegmentOnlyWhenWriteIsWanted) {
  const auto folder_a = [](ScriptedHostCalls& h) { h.Put("/a", Directory()); };
  const struct {
    const char* what;
    const char* path;
    Rights wanted;
    std::function<void(ScriptedHostCalls&)> script;
    std::string found;
    const char* written;  // the unnamed file's open, or none
  } cases[] = {
      {"the last segment missing", "/a/b", Rights{}, folder_a,
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed",
       "openat /a/. TMPFILE"},
      {"only write wanted", "/a/b", Rights{false, false, true}, folder_a,
       "unreached, stops at /a/b ENOENT; read unknown (not-asked); list unknown (not-asked); write unknown ENOENT; "
       "create allowed",
       "openat /a/. TMPFILE"},
      {"its folder's write refused", "/a/b", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.Fail("openat /a/. TMPFILE", EACCES);
       },
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create denied EACCES",
       "openat /a/. TMPFILE"},
      {"its folder makes no unnamed files", "/a/b", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.Fail("openat /a/. TMPFILE", EOPNOTSUPP);
       },
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create unknown EOPNOTSUPP (no-unnamed-files) [the check allows]",
       "openat /a/. TMPFILE"},
      {"write not wanted", "/a/b", Rights{true, true, false}, folder_a,
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown (not-asked)",
       nullptr},
      {"two segments missing", "/a/b/c", Rights{}, folder_a,
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed",
       "openat /a/. TMPFILE"},
      {"three segments missing, with \".\" and a trailing slash", "/a/b/./c/d/", Rights{}, folder_a,
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed",
       "openat /a/. TMPFILE"},
      {"three segments missing in a folder that refuses writing", "/a/b/c/d", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.Fail("openat /a/. TMPFILE", EACCES);
       },
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create denied EACCES",
       "openat /a/. TMPFILE"},
      {"a missing folder followed by \"..\" and a name", "/a/b/../c", Rights{}, folder_a,
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create unknown ENOENT",
       nullptr},
      {"a link whose target is missing, on the way", "/a/b/c", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.PutLink("/a/b");
       },
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create unknown ENOENT",
       nullptr},
      {"a refused segment before the missing ones", "/a/b/c/d", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.Fail("openat /a/b/c/d PATH", EACCES);
         h.Fail("openat /a/b PATH", EACCES);
       },
       "unreached, stops at /a EACCES; read denied EACCES; list denied EACCES; write denied EACCES", nullptr},
      {"a file in the way, which cannot become a folder", "/a/f/b/c", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.Put("/a/f", OfMode(S_IFREG));
         h.Fail("openat /a/f/b/c PATH", ENOTDIR);
         h.Fail("openat /a/f/b PATH", ENOTDIR);
       },
       "unreached, stops at /a/f ENOTDIR; read unknown ENOTDIR; list unknown ENOTDIR; write unknown ENOTDIR",
       nullptr},
      {"a link whose target is missing", "/a/b", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.PutLink("/a/b");
       },
       "unreached, stops at /a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create unknown ENOENT",
       nullptr},
      {"a folder on the way that cannot be searched", "/a/b", Rights{},
       [&](auto& h) {
         folder_a(h);
         h.Put("/a/b", Directory());
         h.Fail("openat /a/b PATH", EACCES);
       },
       "unreached, stops at /a EACCES; read denied EACCES; list denied EACCES; write denied EACCES", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Directory());
    c.script(host);
    EXPECT_EQ(Shown(engine::TryPath(host, c.path, c.wanted)), c.found);
    std::size_t written = 0;
    for (const std::string& line : host.Log()) written += line.find(" TMPFILE") != std::string::npos ? 1 : 0;
    EXPECT_EQ(written, c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_TRUE(host.Asked(c.written));
    }
    EXPECT_EQ(host.OpenNow(), 0u);
    EXPECT_LE(host.MostOpen(), 3u);
  }
}

// A path is read as the kernel reads it: a relative one from the working folder itself (nothing
// above it is asked, nor its name), "." looked up as a name (it asks the folder's search right),
// "\" a byte of a name; where access stops is a prefix of the text as given, "." standing for
// the working folder; a trailing "/" after what is no folder stops there with ENOTDIR.
TEST(TryPath, ReadsAPathAsTheKernelDoes) {
  const struct {
    const char* what;
    const char* path;
    std::function<void(ScriptedHostCalls&)> script;
    std::string found;
  } cases[] = {
      {"a working folder that cannot be searched", "a/b",
       [](auto& h) {
         h.Put("a", Directory());
         h.Fail("openat a/b PATH", EACCES);
         h.Fail("openat a PATH", EACCES);
       },
       "unreached, stops at . EACCES; read denied EACCES; list denied EACCES; write denied EACCES"},
      {"a relative path whose middle segment is missing", "a/b/c",
       [](auto& h) { h.Put("a", Directory()); },
       "unreached, stops at a/b ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed"},
      {"\".\" in a folder that cannot be searched, with repeated separators kept as given", "a//./b",
       [](auto& h) {
         h.Put("a", Directory());
         h.Fail("openat a//./b PATH", EACCES);
         h.Fail("openat a/. PATH", EACCES);
       },
       "unreached, stops at a EACCES; read denied EACCES; list denied EACCES; write denied EACCES"},
      {"a backslash is a byte of a name", "a\\b/c",
       [](auto& h) { h.Put("a\\b", Directory()); },
       "unreached, stops at a\\b/c ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed"},
      {"a trailing slash after a file", "/a/f/",
       [](auto& h) {
         h.Put("/a", Directory());
         h.Put("/a/f", OfMode(S_IFREG));
         h.Fail("openat /a/f/ PATH", ENOTDIR);
       },
       "unreached, stops at /a/f ENOTDIR; read unknown ENOTDIR; list unknown ENOTDIR; write unknown ENOTDIR"},
      {"a missing name alone is made in the working folder", "new",
       [](auto& h) { h.Put(".", Directory()); },
       "unreached, stops at new ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed"},
      {"a missing name followed by \".\" is made in its folder too", "a/new/./",
       [](auto& h) { h.Put("a", Directory()); },
       "unreached, stops at a/new ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed"},
      {"and by \"..\", which once it is made names the folder that holds it", "new/..",
       [](auto& h) { h.Put(".", Directory()); },
       "unreached, stops at new ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create allowed"},
      {"a missing folder asked for by a trailing slash is made in its folder", "a/new//",
       [](auto& h) {
         h.Put("a", Directory());
         h.Fail("openat a/. TMPFILE", EACCES);
       },
       "unreached, stops at a/new ENOENT; read unknown ENOENT; list unknown ENOENT; write unknown ENOENT; "
       "create denied EACCES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Directory());
    c.script(host);
    EXPECT_EQ(Shown(engine::TryPath(host, c.path, Rights{})), c.found);
    EXPECT_EQ(host.OpenNow(), 0u);
    if (c.path[0] != '/') {
      EXPECT_FALSE(host.Asked("openat / ")) << "a relative path is walked from the working folder";
      EXPECT_FALSE(host.Asked("getcwd")) << "the working folder's name is never opened";
    }
  }
}

// The walk costs time in proportion to the path: each step appends one segment, never copies the
// path walked so far. A path of 200,000 segments is walked to its first missing one.
TEST(FindWhereAccessStops, WalksALongPathToItsFirstMissingSegment) {
  ScriptedHostCalls host;
  host.Put("/", Directory());
  std::string path;
  for (int i = 0; i < 200000; ++i) path += "/d";
  host.Put("/d", Directory());
  const auto stop = engine::FindWhereAccessStops(host, path);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->path, "/d/d");  // the fake names only "/d"; "d" under it is missing
  EXPECT_EQ(stop->error, ENOENT);
}

// The fake's calls, with every open of a path from the working folder (AT_FDCWD, O_PATH) that
// holds `looping` and more failing with ELOOP: a path that takes more links than the kernel
// follows, from that prefix on, though each segment opens on its own from its folder.
class LoopingFrom final : public engine::HostCalls {
 public:
  LoopingFrom(ScriptedHostCalls& host, std::string looping) : host_(host), looping_(std::move(looping)) {}
  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    const std::string_view opened = path;
    const bool loops = opened.starts_with(looping_) && (opened.size() == looping_.size() || opened[looping_.size()] == '/');
    if (directory == AT_FDCWD && (flags & O_PATH) && loops) return -ELOOP;
    return host_.OpenAt(directory, path, flags, mode);
  }
  void Close(int fd) override { host_.Close(fd); }
  int Fstat(int fd, struct stat* status) override { return host_.Fstat(fd, status); }
  int FstatAt(int directory, const char* path, struct stat* status, int flags) override {
    return host_.FstatAt(directory, path, status, flags);
  }
  int Fstatfs(int fd, struct statfs* status) override { return host_.Fstatfs(fd, status); }
  int ReadLinkAt(int directory, const char* path, std::string* target) override {
    return host_.ReadLinkAt(directory, path, target);
  }
  long GetDents64(int fd, void* buffer, std::size_t size) override { return host_.GetDents64(fd, buffer, size); }
  int Statx(int directory, const char* path, int flags, unsigned mask, struct statx* status) override {
    return host_.Statx(directory, path, flags, mask, status);
  }
  long Read(int fd, void* buffer, std::size_t size) override { return host_.Read(fd, buffer, size); }
  int FaccessAt2(int directory, const char* path, int mode, int flags) override {
    return host_.FaccessAt2(directory, path, mode, flags);
  }
  int GetIds(uid_t* uid, gid_t* gid, std::vector<gid_t>* groups) override { return host_.GetIds(uid, gid, groups); }
  int GetCwd(std::string* path) override { return host_.GetCwd(path); }

 private:
  ScriptedHostCalls& host_;
  std::string looping_;
};

// A path whose segments each open on its own but which takes more links than the kernel follows
// along the whole of it stops at the first prefix that fails with ELOOP: exactly that prefix,
// wherever it falls (the first segment, one in the middle, the last), for paths of odd and even
// numbers of segments, and with separators repeated.
TEST(FindWhereAccessStops, StopsAtTheFirstPrefixThatTakesTooManyLinks) {
  const char* const names[] = {"a", "b", "c", "d", "e", "f"};
  for (std::size_t count = 1; count <= 6; ++count) {
    for (std::size_t looping = 0; looping < count; ++looping) {
      for (const char* separator : {"/", "//"}) {
        ScriptedHostCalls host;
        host.Put("/", Directory());
        std::string path, prefix, expected;
        for (std::size_t i = 0; i < count; ++i) {
          path += separator + std::string(names[i]);
          prefix += "/" + std::string(names[i]);
          host.Put(prefix, Directory());
          if (i == looping) expected = path;
        }
        SCOPED_TRACE(path + ", looping from " + expected);
        LoopingFrom calls(host, expected);
        const auto stop = engine::FindWhereAccessStops(calls, path, ELOOP);
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->path, expected);
        EXPECT_EQ(stop->error, ELOOP);
        EXPECT_EQ(host.OpenNow(), 0u);
      }
    }
  }
}

// The kernel takes a path of up to 4,095 bytes and its zero: one of 4,095 bytes is opened and
// walked like any other; one of 4,096 bytes or more that it refuses as too long is not walked
// at all (the kernel looks none of it up), and stops at the segment that holds its byte 4,096.
TEST(TryPath, StopsATooLongPathAtTheSegmentHoldingItsByte4096) {
  const auto path_of = [](std::size_t size, std::size_t segment) {  // "/ddd…/ddd…" of `size` bytes
    std::string path;
    while (path.size() < size) path += path.size() % (segment + 1) == 0 ? '/' : 'd';
    return path;
  };
  const struct {
    const char* what;
    std::string path;
    std::size_t stop;  // the length of the prefix where access stops
    bool walked;
  } cases[] = {
      {"4,095 bytes: walked, the whole path failing", path_of(4095, 99), 4095, true},
      {"4,096 bytes, byte 4,096 its last", path_of(4096, 99), 4096, false},
      {"4,150 bytes, byte 4,096 inside a segment", path_of(4150, 99), 4100, false},
      {"4,097 bytes, byte 4,096 a separator", path_of(4097, 4094), 4095, false},
      {"4,100 bytes, byte 4,095 a separator", path_of(4100, 4093), 4100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Directory());
    for (std::size_t end = c.path.find('/', 1); end != std::string::npos; end = c.path.find('/', end + 1)) {
      host.Put(c.path.substr(0, end), Directory());
    }
    host.Fail("openat " + c.path + " PATH", ENAMETOOLONG);
    const PathAccess access = engine::TryPath(host, c.path, Rights{});
    ASSERT_TRUE(access.stop.has_value());
    EXPECT_EQ(access.stop->path, c.path.substr(0, c.stop));
    EXPECT_EQ(access.stop->error, ENAMETOOLONG);
    EXPECT_EQ(Shown(access.write), "unknown ENAMETOOLONG");
    std::size_t opened = 0;
    for (const std::string& line : host.Log()) opened += line.starts_with("openat ") ? 1 : 0;
    EXPECT_EQ(opened > 1, c.walked) << "only the whole path is opened when it is too long";
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// A shortage of the process is never an answer about the path, nor about /proc: it ends the run,
// wherever the engine meets it.
TEST(TryPath, EndsTheRunWhenTheProcessRunsShort) {
  for (const char* call : {"openat /s PATH", "openat /proc/self/fd PATH", "readlinkat /proc/self/fd/{/s}",
                           "openat /proc/self/fd/{/s} RDONLY", "openat /s RDONLY DIR", "openat /proc/self/fd/{/s} RDONLY DIR",
                           "openat /s/. TMPFILE"}) {
    for (const int error : {EMFILE, ENFILE, ENOMEM}) {
      ScriptedHostCalls host;
      host.Put("/s", Directory());
      host.Fail(call, error);
      EXPECT_THROW(engine::TryPath(host, "/s", Rights{}), engine::ProcessShortage) << call << " " << error;
    }
  }
}

}  // namespace
