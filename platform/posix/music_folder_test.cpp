/*
 * Checks the parsing of user-dirs.dirs text and the reading of such a file: the accepted value
 * forms, the lines that assign nothing, that the last valid assignment wins, and that the reader
 * refuses anything but a regular file yet reads past megabytes of other text.
 */
#include "platform/posix/music_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/doubles/scratch_dir.h"

namespace {

using platform_posix::MusicDirFromUserDirs;
using platform_posix::MusicDirFromUserDirsFile;

TEST(MusicDirFromUserDirs, ReadsTheFormsXdgWrites) {
  const struct {
    const char* text;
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
  };
  // Home is "/home/u" throughout: "$HOMEWORK/x" fails because $HOME must end at '/' or the quote,
  // spaces around '=' and escaped quotes are accepted, and a line starting with '#' or lacking its
  // closing quote assigns nothing.
  for (const auto& c : cases) EXPECT_EQ(MusicDirFromUserDirs(c.text, "/home/u"), c.music) << c.text;
}

TEST(MusicDirFromUserDirs, HomeFormNeedsAHome) {
  // With no home the $HOME form is rejected, while an absolute path still passes.
  EXPECT_EQ(MusicDirFromUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""), std::nullopt);
  EXPECT_EQ(MusicDirFromUserDirs("XDG_MUSIC_DIR=\"/abs\"\n", ""), "/abs");
}

// Only a regular file is read, and it never blocks: each of these would hang or read forever if
// it were opened and read like a file.
TEST(MusicDirFromUserDirsFile, AnythingButARegularFileNamesNoFolder) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // /dev/zero never ends, so a link to it must be refused by file type before any read.
  ASSERT_EQ(symlink("/dev/zero", (dir / "endless").c_str()), 0);
  ASSERT_EQ(symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
  dir.MakeDir("folder");
  for (const char* name : {"fifo", "endless", "link-to-fifo", "folder", "missing"}) {
    EXPECT_EQ(MusicDirFromUserDirsFile(dir / name, "/home/u"), std::nullopt) << name;
  }
}

TEST(MusicDirFromUserDirsFile, ReadsTheWholeFileWhateverItsLength) {
  ScratchDir dir;
  // 3 << 20 is 3 MiB of '#', forming one comment line.
  const std::string comments(3 << 20, '#');  // one comment line far longer than any read
  dir.MakeFile("late", comments + "\nXDG_MUSIC_DIR=\"$HOME/Late\"\n");
  // The last line has no newline, so a final assignment must still count at end of file.
  dir.MakeFile("unended", "XDG_MUSIC_DIR=\"/first\"\n" + comments + "\nXDG_MUSIC_DIR=\"/last\"");
  dir.MakeFile("overridden", "XDG_MUSIC_DIR=\"/first\"\n" + comments + "\nXDG_MUSIC_DIR=\"broken\n");
  EXPECT_EQ(MusicDirFromUserDirsFile(dir / "late", "/home/u"), "/home/u/Late");
  EXPECT_EQ(MusicDirFromUserDirsFile(dir / "unended", "/home/u"), "/last");
  EXPECT_EQ(MusicDirFromUserDirsFile(dir / "overridden", "/home/u"), "/first");  // an invalid line assigns nothing
}

}  // namespace
