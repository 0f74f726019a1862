#include "platform/posix/storage/known_folders_music.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/waiting_writer.h"
#include "tests/doubles/skip_for.h"

namespace {

using platform_posix::MusicDirFromUserDirs;
using platform_posix::MusicDirFromUserDirsFile;
using platform_posix::MusicFolderPath;
using namespace std::string_view_literals;

TEST(MusicDirFromUserDirs, ReadsTheFormsXdgWrites) {
  const struct {
    std::string_view text;
    std::optional<std::string> music;
  } cases[] = {
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/u/Music"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", "/home/u/Musik"},
      {"XDG_MUSIC_DIR=\"/srv/audio\"", "/srv/audio"},
      {"  XDG_MUSIC_DIR = \"$HOME/My \\\"Tunes\\\"\"\n", "/home/u/My \"Tunes\""},
      {"XDG_MUSIC_DIR=\"$HOME/\xE9\x9F\xB3\xE6\xA5\xBD\"\n", "/home/u/\xE9\x9F\xB3\xE6\xA5\xBD"},
      {"XDG_MUSIC_DIR=\"$HOME/a\"\nXDG_MUSIC_DIR=\"$HOME/b\"\n", "/home/u/b"},  // the last one wins
      {"XDG_MUSIC_DIR=\"$HOME\"\n", "/home/u"},
      {"XDG_MUSIC_DIR=\"relative/path\"\n", std::nullopt},  // neither $HOME/… nor absolute
      {"XDG_MUSIC_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"XDG_MUSIC_DIR=\"/unterminated\n", std::nullopt},
      {"#XDG_MUSIC_DIR=\"/commented\"\n", std::nullopt},
      {"XDG_MUSIC_DIRS=\"/other\"\n", std::nullopt},
      {"", std::nullopt},
      // A zero byte would end the path early: such a value names no folder, nor replaces one.
      {"XDG_MUSIC_DIR=\"$HOME/Mus\0x\"\n"sv, std::nullopt},
      {"XDG_MUSIC_DIR=\"/first\"\nXDG_MUSIC_DIR=\"/a\\\0b\"\n"sv, "/first"},
  };
  for (const auto& c : cases) EXPECT_EQ(MusicDirFromUserDirs(c.text, "/home/u"), c.music) << c.text;
}

TEST(MusicDirFromUserDirs, HomeFormNeedsAHome) {
  EXPECT_EQ(MusicDirFromUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""), std::nullopt);
  EXPECT_EQ(MusicDirFromUserDirs("XDG_MUSIC_DIR=\"/abs\"\n", ""), "/abs");
}

// A pseudo-terminal whose terminal end nobody has opened yet. Opening that end (even without
// blocking) and closing it again leaves the other end hung up: a witness that the device was opened.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    char name[128];
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
        ptsname_r(master_, name, sizeof name) == 0) {
      terminal_ = name;
    }
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  /// The terminal end's path; empty when no pseudo-terminal could be made.
  const std::string& terminal() const { return terminal_; }
  /// True once the terminal end has been opened and closed again.
  bool HungUp() const {
    pollfd end{master_, POLLIN, 0};
    return poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0;
  }

 private:
  int master_;
  std::string terminal_;
};

// Only a regular file, reached through links or not, is read. Nothing else is ever opened, not
// even without blocking: opening a FIFO lets go a writer waiting for a reader, and opening a
// device runs its driver (a terminal's other end reads as hung up once it is closed again). Such
// a file names no folder, as a missing one does, and the Music folder is the default one.
TEST(MusicDirFromUserDirsFile, OnlyARegularFileIsEverOpened) {
  enum class Settings { kFile, kLinkToFile, kFifo, kLinkToFifo, kLinkToTerminal, kLinkToZero, kFolder, kMissing };
  const std::string text = "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
  const struct {
    const char* what;
    Settings settings;
    std::optional<std::string> named;
  } cases[] = {
      {"a regular file", Settings::kFile, "/home/u/Tunes"},
      {"a link to a regular file", Settings::kLinkToFile, "/home/u/Tunes"},
      {"a FIFO a writer waits on", Settings::kFifo, std::nullopt},
      {"a link to a FIFO a writer waits on", Settings::kLinkToFifo, std::nullopt},
      {"a link to a terminal nobody opened", Settings::kLinkToTerminal, std::nullopt},
      {"a link to an endless device", Settings::kLinkToZero, std::nullopt},
      {"a folder", Settings::kFolder, std::nullopt},
      {"no file", Settings::kMissing, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir config;
    const std::string settings = config / "user-dirs.dirs";
    std::optional<WaitingWriter> writer;
    std::optional<PseudoTerminal> terminal;
    switch (c.settings) {
      case Settings::kFile: config.MakeFile("user-dirs.dirs", text); break;
      case Settings::kLinkToFile:
        config.MakeFile("real/user-dirs.dirs", text);
        ASSERT_EQ(symlink("real/user-dirs.dirs", settings.c_str()), 0);
        break;
      case Settings::kFifo:
        ASSERT_EQ(mkfifo(settings.c_str(), 0644), 0);
        writer.emplace(settings);
        break;
      case Settings::kLinkToFifo:
        ASSERT_EQ(mkfifo((config / "fifo").c_str(), 0644), 0);
        ASSERT_EQ(symlink("fifo", settings.c_str()), 0);
        writer.emplace(config / "fifo");
        break;
      case Settings::kLinkToTerminal:
        terminal.emplace();
        ASSERT_FALSE(terminal->terminal().empty()) << "no pseudo-terminal";
        ASSERT_EQ(symlink(terminal->terminal().c_str(), settings.c_str()), 0);
        break;
      case Settings::kLinkToZero: ASSERT_EQ(symlink("/dev/zero", settings.c_str()), 0); break;
      case Settings::kFolder: config.MakeDir("user-dirs.dirs"); break;
      case Settings::kMissing: break;
    }
    if (writer) {
      ASSERT_TRUE(writer->blocked()) << "the writer never came to wait in open";
    }
    ScopedEnvironment environment;
    environment.Set("HOME", "/home/u");
    environment.Set("XDG_CONFIG_HOME", config.path());

    EXPECT_EQ(MusicDirFromUserDirsFile(settings, "/home/u"), c.named);
    bool set_by_user = !c.named;
    EXPECT_EQ(MusicFolderPath(&set_by_user), c.named.value_or("/home/u/Music"));
    EXPECT_EQ(set_by_user, c.named.has_value());

    if (writer) {
      EXPECT_TRUE(writer->StillWaiting()) << "the lookup let the writer go";
    }
    if (terminal) {
      EXPECT_FALSE(terminal->HungUp()) << "the lookup opened the terminal";
    }
  }
}

// Without the kernel's own /proc the file is never read, even a regular one: only
// /proc/self/fd/N reopens the very object that was checked, and a reopen by its path could meet
// a FIFO or a device put there since. A thread of its own mount namespace hides /proc.
TEST(MusicDirFromUserDirsFile, WithoutTheKernelsProcNoFileIsRead) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to mount over /proc");
  ScratchDir dir;
  const std::string settings = dir.MakeFile("user-dirs.dirs", "XDG_MUSIC_DIR=\"/srv/audio\"\n");
  std::optional<std::string> with_proc, without_proc, with_a_false_proc;
  int unavailable = 0;  // why no mount namespace could be made
  std::thread([&] {
    with_proc = MusicDirFromUserDirsFile(settings, "/home/u");
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      unavailable = errno;
      return;
    }
    without_proc = MusicDirFromUserDirsFile(settings, "/home/u");  // nothing under /proc
    if (mkdir("/proc/self", 0755) != 0 || mkdir("/proc/self/fd", 0755) != 0) {
      unavailable = errno;
      return;
    }
    with_a_false_proc = MusicDirFromUserDirsFile(settings, "/home/u");  // /proc/self/fd, not the kernel's
  }).join();
  if (unavailable != 0) SKIP_FOR(Precondition::kNamespaces, std::strerror(unavailable));
  EXPECT_EQ(with_proc, "/srv/audio");
  EXPECT_EQ(without_proc, std::nullopt);
  EXPECT_EQ(with_a_false_proc, std::nullopt);
}

// Lines of any length are read up to a limit: a longer line assigns nothing, even a valid
// assignment, and no part of it is read as a line of its own; the lines around it still count.
TEST(MusicDirFromUserDirsFile, ReadsTheWholeFileWhateverItsLength) {
  const std::string comments(3 << 20, '#');  // one comment line far longer than any read
  const std::string first = "XDG_MUSIC_DIR=\"/first\"\n";
  // A valid assignment once the blanks before it are trimmed, as long as a line may be, and one
  // a byte longer, whose assignment starts in a later read than the line does.
  const std::string inside = "XDG_MUSIC_DIR=\"/inside\"";
  const std::string longest = std::string(platform_posix::kLongestUserDirsLine - inside.size(), ' ') + inside;
  const std::string too_long = " " + longest;
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> music;
  } cases[] = {
      {"late", comments + "\nXDG_MUSIC_DIR=\"$HOME/Late\"\n", "/home/u/Late"},
      {"unended", first + comments + "\nXDG_MUSIC_DIR=\"/last\"", "/last"},
      {"overridden", first + comments + "\nXDG_MUSIC_DIR=\"broken\n", "/first"},  // an invalid line assigns nothing
      {"longest line", first + longest + "\n", "/inside"},
      {"longest line unended", first + longest, "/inside"},
      {"too long a line", first + too_long + "\n# end\n", "/first"},
      {"too long a line unended", first + too_long, "/first"},
      {"after too long a line", first + too_long + "\nXDG_MUSIC_DIR=\"$HOME/After\"\n", "/home/u/After"},
      {"a zero byte in the value", first + "XDG_MUSIC_DIR=\"$HOME/Mus" + std::string(1, '\0') + "x\"\n", "/first"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(MusicDirFromUserDirsFile(dir.MakeFile(c.what, c.text), "/home/u"), c.music) << c.what;
  }
}

// A 256 MiB file of one line with no line end is read in time in proportion to its length: held
// whole and searched again at every read, it takes minutes.
TEST(MusicDirFromUserDirsFile, ReadsAHugeLineInABoundedTime) {
  ScratchDir dir;
  const std::string path = dir.MakeFile("huge", "XDG_MUSIC_DIR=\"/first\"\n");
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{256} << 20), 0);  // sparse: the rest reads as zero bytes
  close(fd);
  auto music = std::async(std::launch::async, [&path] { return MusicDirFromUserDirsFile(path, "/home/u"); });
  ASSERT_EQ(music.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(music.get(), "/first");
}

// Whether the path came from the user's setting, told by the same call: a setting equal to the
// default is still the user's. The flag is written whatever the answer.
TEST(MusicFolderPath, SaysWhetherTheUsersSettingGaveThePath) {
  const struct {
    const char* what;
    const char* home;
    std::optional<std::string> file;  // user-dirs.dirs, none when empty
    std::optional<std::string> music;
    bool set_by_user;
  } cases[] = {
      {"no file", "/home/someone", std::nullopt, "/home/someone/Music", false},
      {"the default, set", "/home/someone", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/someone/Music", true},
      {"another folder", "/home/someone", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", "/home/someone/Tunes", true},
      {"no valid assignment", "/home/someone", "XDG_MUSIC_DIR=\"relative\"\n", "/home/someone/Music", false},
      {"no home, a set folder", "relative/home", "XDG_MUSIC_DIR=\"/srv/audio\"\n", "/srv/audio", true},
      {"no home, no file", "relative/home", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    ScratchDir config;
    if (c.file) config.MakeFile("user-dirs.dirs", *c.file);
    ScopedEnvironment environment;
    environment.Set("HOME", c.home);
    environment.Set("XDG_CONFIG_HOME", config.path());
    bool set_by_user = !c.set_by_user;
    EXPECT_EQ(MusicFolderPath(&set_by_user), c.music) << c.what;
    EXPECT_EQ(set_by_user, c.set_by_user) << c.what;
    EXPECT_EQ(MusicFolderPath(), c.music) << c.what;
  }
}

}  // namespace
