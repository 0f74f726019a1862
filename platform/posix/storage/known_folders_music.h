// Where the user's Music folder is on this host.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform_posix {

/// The longest line of a user-dirs.dirs file that MusicDirFromUserDirsFile reads, in bytes.
inline constexpr std::size_t kLongestUserDirsLine = std::size_t{1} << 16;

/// The value of XDG_MUSIC_DIR in the text of a user-dirs.dirs file: "$HOME/…" with `home`
/// substituted, or an absolute path, unquoted and unescaped; the last valid assignment wins. A
/// value holding a zero byte is not valid. Empty when the text assigns none in a valid form.
std::optional<std::string> MusicDirFromUserDirs(std::string_view text, std::string_view home);

/// The value of XDG_MUSIC_DIR in the user-dirs.dirs file at host path `path`, read to its end,
/// as MusicDirFromUserDirs reads it, except that a line longer than kLongestUserDirsLine bytes
/// (its line end not counted) assigns nothing. Takes time in proportion to the file's length and
/// holds at most one line of kLongestUserDirsLine bytes. Only a regular file (links followed) is
/// ever opened for reading: the path is opened O_PATH and checked first, and only a regular file
/// is then reopened for reading through /proc/self/fd, so a FIFO, a device or a socket is never
/// opened (a writer waiting on a FIFO stays waiting, a device's driver never runs). Without the
/// kernel's own /proc no file is read, since no reopen by path is free of a race. Anything but a
/// regular file, a missing or an unreadable file, and any file without that /proc counts as naming
/// none. A shortage of the process met on the way ends the process.
std::optional<std::string> MusicDirFromUserDirsFile(const std::string& path, std::string_view home);

/// The Music folder's host path: XDG_MUSIC_DIR from
/// ${XDG_CONFIG_HOME:-<home>/.config}/user-dirs.dirs, else <home>/Music, where <home> is
/// HomeDirectory(). Empty when there is no home and the file names no absolute folder. When
/// `set_by_user` is given, it receives true when the file gave the path (even one equal to the
/// default), false otherwise; the file is read once either way, and only as
/// MusicDirFromUserDirsFile reads it: never unless it is a regular file.
std::optional<std::string> MusicFolderPath(bool* set_by_user = nullptr);

}  // namespace platform_posix
