#include "access/path_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/waiting_writer.h"
#include "tests/doubles/skip_for.h"

namespace {

using engine::Answer;
using engine::Kind;

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kAllowed: return "allowed";
    case Answer::kDenied: return "denied";
    case Answer::kUnknown: return "unknown";
  }
  return "?";
}

// One right as a test compares it: the note only by whether there is one.
struct Trial {
  Answer answer;
  int error;
  bool noted;
  friend bool operator==(const Trial&, const Trial&) = default;
};

std::ostream& operator<<(std::ostream& out, const Trial& trial) {
  return out << AnswerName(trial.answer) << " errno " << trial.error << (trial.noted ? " with a note" : "");
}

Trial TrialOf(const engine::Trial& trial) { return {trial.answer, trial.error, trial.note != engine::Note::kNone}; }

constexpr Trial kAllowed{Answer::kAllowed, 0, false};
constexpr Trial kNotOpened{Answer::kUnknown, 0, true};
Trial Unknown(int error) { return {Answer::kUnknown, error, false}; }
Trial Denied(int error) { return {Answer::kDenied, error, false}; }

// What one TryPath found, by the real kernel, for the read and write rights.
struct Found {
  Kind kind = Kind::kUnreached;
  std::optional<std::string> resolved;
  std::optional<std::string> stopsAt;
  int stopError = 0;
  Trial read{};
  Trial write{};
  friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "kind " << static_cast<int>(found.kind) << ", resolved " << found.resolved.value_or("(null)")
             << ", stopsAt " << found.stopsAt.value_or("(null)") << " errno " << found.stopError << ", read "
             << found.read << ", write " << found.write;
}

Found Try(const std::string& path) {
  const engine::PathAccess access =
      engine::TryPath(engine::RealHostCalls(), path, engine::Rights{true, false, true});
  Found found{access.kind, access.resolved, std::nullopt, 0, TrialOf(access.read), TrialOf(access.write)};
  if (access.stop) {
    found.stopsAt = access.stop->path;
    found.stopError = access.stop->error;
  }
  return found;
}

// A socket bound at `path`, closed with the fixture.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() < sizeof address.sun_path) path.copy(address.sun_path, path.size());
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() { close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

// Every object that is reached is named where it is, links followed; a directory and a regular
// file are opened to find each right, and every other kind is left unopened with a note.
TEST(TryPath, GivesTheKindTheResolvedPathAndTheRightsOfWhatIsReached) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("folder/file", "content");
  const std::string folder = dir / "folder";
  ASSERT_EQ(symlink(file.c_str(), (dir / "link-to-file").c_str()), 0);
  ASSERT_EQ(symlink("folder", (dir / "link-to-folder").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  ASSERT_EQ(symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
  const BoundSocket socket(dir / "socket");
  ASSERT_TRUE(socket.bound());
  const struct {
    std::string path;
    Found found;
  } cases[] = {
      {file, {Kind::kFile, file, std::nullopt, 0, kAllowed, kAllowed}},
      {folder, {Kind::kDirectory, folder, std::nullopt, 0, kAllowed, kAllowed}},
      {dir / "link-to-file", {Kind::kFile, file, std::nullopt, 0, kAllowed, kAllowed}},
      {dir / "link-to-folder", {Kind::kDirectory, folder, std::nullopt, 0, kAllowed, kAllowed}},
      {dir / "link-to-folder/../folder/./file", {Kind::kFile, file, std::nullopt, 0, kAllowed, kAllowed}},
      {dir / "fifo", {Kind::kFifo, dir / "fifo", std::nullopt, 0, kNotOpened, kNotOpened}},
      {dir / "link-to-fifo", {Kind::kFifo, dir / "fifo", std::nullopt, 0, kNotOpened, kNotOpened}},
      {dir / "socket", {Kind::kSocket, dir / "socket", std::nullopt, 0, kNotOpened, kNotOpened}},
      {"/dev/null",
       {Kind::kCharacterDevice, "/dev/null", std::nullopt, 0, kNotOpened, kNotOpened}},
  };
  for (const auto& c : cases) EXPECT_EQ(Try(c.path), c.found) << c.path;
}

// A FIFO is never opened, not even for reading without blocking: that would wake a writer
// waiting for a reader. Its trial, and the trial of a link to it, leave such a writer waiting.
TEST(TryPath, LeavesAWriterWaitingOnAFifoBlocked) {
  ScratchDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_EQ(symlink("fifo", (dir / "link").c_str()), 0);
  const WaitingWriter writer(fifo);
  ASSERT_TRUE(writer.blocked()) << "the writer never blocked in open";
  const Found direct = Try(fifo);
  const Found through_link = Try(dir / "link");
  EXPECT_TRUE(writer.StillWaiting());
  EXPECT_EQ(direct.kind, Kind::kFifo);
  EXPECT_EQ(through_link.kind, Kind::kFifo);
}

// The names of a folder's entries, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* stream = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(stream)) names.emplace_back(entry->d_name);
    closedir(stream);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Trying to write to a folder leaves no trace a watcher of the folder could see: no entry comes or
// goes and its modification and change times stay to the nanosecond.
TEST(TryPath, TriesWritingToAFolderWithoutChangingIt) {
  ScratchDir dir;
  const std::string folder = dir.MakeDir("folder");
  dir.MakeFile("folder/kept", "x");
  dir.MakeDir("folder/sub");
  const timespec old_times[2] = {{1000000000, 123456789}, {1000000000, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), old_times, 0), 0);
  struct stat before, after;
  ASSERT_EQ(stat(folder.c_str(), &before), 0);
  const std::vector<std::string> entries_before = Entries(folder);

  const Found found = Try(folder);

  ASSERT_EQ(stat(folder.c_str(), &after), 0);
  EXPECT_EQ(found.write, kAllowed);
  EXPECT_EQ(Entries(folder), entries_before);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, 987654321);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
}

// Trying to write to a file neither truncates nor changes it.
TEST(TryPath, TriesWritingToAFileWithoutChangingIt) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("file", "content");
  const timespec old_times[2] = {{1000000000, 123456789}, {1000000000, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
  const Found found = Try(file);
  struct stat after;
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(found.write, kAllowed);
  EXPECT_EQ(ScratchDir::ReadFile(file), "content");
  EXPECT_EQ(after.st_mtim.tv_nsec, 987654321);
}

// Sets an attribute flag on a file or folder (immutable: even root may not change it; append-only:
// it may only be appended to) for as long as it lives; the flag is taken back on destruction, so
// that the scratch folder can be removed.
class Attribute {
 public:
  Attribute(const std::string& path, int flag) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), flag_(flag) {
    int flags = 0;
    made_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
            (flags |= flag_, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  ~Attribute() {
    int flags = 0;
    if (made_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~flag_;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
  }
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;
  bool made() const { return made_; }

 private:
  int fd_;
  int flag_;
  bool made_ = false;
};

// A refusal that is no permission bit (here an immutable object, EPERM) is still a refusal.
TEST(TryPath, DeniesWritingToAnImmutableFileOrFolder) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("file", "content");
  const std::string folder = dir.MakeDir("folder");
  const Attribute fixed_file(file, FS_IMMUTABLE_FL);
  const Attribute fixed_folder(folder, FS_IMMUTABLE_FL);
  if (!fixed_file.made() || !fixed_folder.made()) SKIP_FOR(Precondition::kChattr, "this file system refused the flag");
  EXPECT_EQ(Try(file), (Found{Kind::kFile, file, std::nullopt, 0, kAllowed, Denied(EPERM)}));
  EXPECT_EQ(Try(folder), (Found{Kind::kDirectory, folder, std::nullopt, 0, kAllowed, Denied(EPERM)}));
}

// A file that may only be appended to refuses a plain open for writing with EPERM; it can still be
// written, by appending, and nothing is written to find it out.
TEST(TryPath, AllowsWritingToAnAppendOnlyFileByAppending) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("log", "kept");
  const Attribute append_only(file, FS_APPEND_FL);
  if (!append_only.made()) SKIP_FOR(Precondition::kChattr, "this file system refused the flag");
  const engine::PathAccess access = engine::TryPath(engine::RealHostCalls(), file, engine::Rights{true, false, true});
  EXPECT_EQ(access.write.answer, Answer::kAllowed);
  EXPECT_EQ(access.write.note, engine::Note::kAppendOnly);
  EXPECT_EQ(ScratchDir::ReadFile(file), "kept");
}

// Where every segment opens on its own but the whole path does not, access stops where the kernel
// meets the whole path's error: links followed past the kernel's limit of 40 (here a link to its
// own folder, followed once a segment), or byte 4,096 of the path.
TEST(TryPath, SaysWhereTheWholePathStopsWhenEverySegmentOpensAlone) {
  ScratchDir dir;
  ASSERT_EQ(symlink(".", (dir / "l").c_str()), 0);
  std::string looping = dir.path(), limit;
  for (int i = 1; i <= 45; ++i) {
    looping += "/l";
    if (i == 41) limit = looping;  // the 41st link followed is one too many
  }
  const Found loop = Try(looping);
  EXPECT_EQ(loop.stopsAt, limit);
  EXPECT_EQ(loop.stopError, ELOOP);

  std::string long_path = dir.path();
  while (long_path.size() < 5000) long_path += "/l";
  const std::size_t end = long_path.find('/', 4095);  // the segment holding byte 4,096 ends here
  const Found too_long = Try(long_path);
  EXPECT_EQ(too_long.stopsAt, long_path.substr(0, end == std::string::npos ? long_path.size() : end));
  EXPECT_EQ(too_long.stopError, ENAMETOOLONG);
  EXPECT_EQ(too_long.read, Unknown(ENAMETOOLONG));

  // The kernel looks none of such a path up: a missing segment early in it is not where it stops.
  std::string missing_first = dir.path() + "/missing";
  while (missing_first.size() < 5000) missing_first += "/m";
  const std::size_t missing_end = missing_first.find('/', 4095);
  const Found refused_whole = Try(missing_first);
  EXPECT_EQ(refused_whole.stopsAt, missing_first.substr(0, missing_end));
  EXPECT_EQ(refused_whole.stopError, ENAMETOOLONG);
}

// A file removed while it is open is reached (through its descriptor's link) but has no name
// left: no resolved path, rather than the place where it was.
TEST(TryPath, NamesNoPathForAFileRemovedWhileOpen) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("removed", "content");
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink(file.c_str()), 0);
  const Found found = Try("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  EXPECT_EQ(found, (Found{Kind::kFile, std::nullopt, std::nullopt, 0, kAllowed, kAllowed}));
}

// /proc makes no unnamed files, and a named one would be seen: for root, whom its permissions
// let write there, the write right cannot be told (the access check allows it); any other user
// is refused making a file in it (dr-xr-xr-x) before the file system is asked.
TEST(TryPath, CannotTellTheWriteRightOfAFolderThatMakesNoUnnamedFiles) {
  const Found found = Try("/proc");
  EXPECT_EQ(found.kind, Kind::kDirectory);
  EXPECT_EQ(found.resolved, "/proc");
  EXPECT_EQ(found.read, kAllowed);
  EXPECT_EQ(found.write, (geteuid() == 0 ? Trial{Answer::kUnknown, EOPNOTSUPP, true} : Denied(EACCES)));
}

// Where access stops when the path does not open: the segment that failed (a link, not its
// target), or the last folder that opened when it could not be searched or was no folder. Each
// right is the failed open's answer.
TEST(TryPath, SaysWhereAccessStops) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("folder/file");
  ASSERT_EQ(symlink("/nonexistent/target", (dir / "broken").c_str()), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(symlink("folder/file", (dir / "link-to-file").c_str()), 0);
  const auto stops = [](const std::string& at, int error) {
    return Found{Kind::kUnreached, std::nullopt, at, (error), Unknown(error), Unknown(error)};
  };
  const struct {
    std::string path;
    Found found;
  } cases[] = {
      {dir / "folder/missing/deeper/file", stops(dir / "folder/missing", ENOENT)},
      {dir / "folder/missing", stops(dir / "folder/missing", ENOENT)},
      {dir / "broken", stops(dir / "broken", ENOENT)},
      {dir / "broken/file", stops(dir / "broken", ENOENT)},
      {dir / "loop", stops(dir / "loop", ELOOP)},
      {dir / "loop/file", stops(dir / "loop", ELOOP)},
      {dir / "folder/file/inside", stops(file, ENOTDIR)},
      {dir / "link-to-file/inside", stops(dir / "link-to-file", ENOTDIR)},
      {dir / "folder/file", {Kind::kFile, file, std::nullopt, 0, kAllowed, kAllowed}},
  };
  for (const auto& c : cases) EXPECT_EQ(Try(c.path), c.found) << c.path;
}

// Runs `probe` in a forked child whose file-system user is nobody (root opens anything); the
// child prints what it found and exits 0 when that is `expected`.
void ExpectAsNobody(const std::function<Found()>& probe, const Found& expected) {
  EXPECT_EXIT(
      {
        if (geteuid() == 0) setfsuid(65534);
        const Found found = probe();
        std::fprintf(stderr, "found: %s\n", testing::PrintToString(found).c_str());
        std::_Exit(found == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "found: ");
}

// A folder this user may not search stops access at that folder (or at the link that leads into
// it), and every right is refused; a file this user may not open has both rights refused, and is
// still named.
TEST(TryPathDeathTest, SaysWhatIsRefusedToAnotherUser) {
  ScratchDir dir;
  dir.MakeFile("locked/inner/file");
  const std::string locked = dir / "locked";
  const std::string secret = dir.MakeFile("secret", "content");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  ExpectAsNobody([&] { return Try(dir / "locked/inner/file"); },
                 Found{Kind::kUnreached, std::nullopt, locked, (EACCES), Denied(EACCES),
                       Denied(EACCES)});
  ExpectAsNobody([&] { return Try(secret); },
                 Found{Kind::kFile, secret, std::nullopt, 0, Denied(EACCES), Denied(EACCES)});
  // Behind a link, the link is where the path went astray, not the folder holding it.
  ASSERT_EQ(symlink("locked/inner", (dir / "shortcut").c_str()), 0);
  ExpectAsNobody([&] { return Try(dir / "shortcut/file"); },
                 Found{Kind::kUnreached, std::nullopt, dir / "shortcut", (EACCES),
                       Denied(EACCES), Denied(EACCES)});
}

}  // namespace
