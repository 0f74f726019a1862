// Where the user's Music folder is on this host.
#pragma once

#include "platform/posix/layer_only.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform_posix {

/// The value of XDG_MUSIC_DIR in the text of a user-dirs.dirs file: "$HOME/…" with `home`
/// substituted, or an absolute path, unquoted and unescaped; the last assignment wins. Empty when
/// the text assigns none in a valid form.
std::optional<std::string> MusicDirFromUserDirs(std::string_view text, std::string_view home);

/// The value of XDG_MUSIC_DIR in the user-dirs.dirs file at host path `path`, read to its end.
/// Only a regular file is read, opened so that it cannot block; anything else (a FIFO, a device,
/// a link to the terminal), a missing or an unreadable file, counts as naming none.
std::optional<std::string> MusicDirFromUserDirsFile(const std::string& path, std::string_view home);

/// The Music folder's default host path, <home>/Music (HomeDirectory()), whatever user-dirs.dirs
/// says; empty when there is no home.
std::optional<std::string> DefaultMusicFolderPath();

/// The Music folder's host path: XDG_MUSIC_DIR from
/// ${XDG_CONFIG_HOME:-<home>/.config}/user-dirs.dirs, else <home>/Music, where <home> is
/// HomeDirectory(). Empty when there is no home and the file names no absolute folder.
std::optional<std::string> MusicFolderPath();

}  // namespace platform_posix
