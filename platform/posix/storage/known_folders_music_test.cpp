#include "platform/posix/storage/known_folders_music.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"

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

// Only a regular file is read, and it never blocks: each of these would hang or read forever if
// it were opened and read like a file.
TEST(MusicDirFromUserDirsFile, AnythingButARegularFileNamesNoFolder) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "endless").c_str()), 0);
  ASSERT_EQ(symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
  dir.MakeDir("folder");
  for (const char* name : {"fifo", "endless", "link-to-fifo", "folder", "missing"}) {
    EXPECT_EQ(MusicDirFromUserDirsFile(dir / name, "/home/u"), std::nullopt) << name;
  }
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
