#include "platform/posix/music_folder.h"

#include <gtest/gtest.h>

namespace {

using platform_posix::MusicDirFromUserDirs;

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
  for (const auto& c : cases) EXPECT_EQ(MusicDirFromUserDirs(c.text, "/home/u"), c.music) << c.text;
}

TEST(MusicDirFromUserDirs, HomeFormNeedsAHome) {
  EXPECT_EQ(MusicDirFromUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""), std::nullopt);
  EXPECT_EQ(MusicDirFromUserDirs("XDG_MUSIC_DIR=\"/abs\"\n", ""), "/abs");
}

}  // namespace
