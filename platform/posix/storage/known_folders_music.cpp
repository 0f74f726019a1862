#include "platform/posix/storage/known_folders_music.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "access/errors.h"
#include "access/proc_self.h"
#include "platform/posix/common/host_home.h"
#include "platform/posix/common/process_end.h"
#include "platform/posix/common/unique_descriptor.h"

namespace platform_posix {
namespace {

std::optional<std::string> AbsoluteEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;  // relative values are ignored, as XDG says
  return std::string(value);
}

// The default Music folder of a home (none without a home).
std::optional<std::string> MusicUnder(const std::optional<std::string>& home) {
  if (!home) return std::nullopt;
  return *home + "/Music";
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The quoted value of one line `XDG_MUSIC_DIR="…"`, unescaped, or empty when the line is not one.
// A value holding a zero byte names no folder: as a host path it would end at that byte.
std::optional<std::string> ParseLine(std::string_view line, std::string_view home) {
  constexpr std::string_view kKey = "XDG_MUSIC_DIR";
  line = TrimLeft(line);
  if (!line.starts_with(kKey)) return std::nullopt;
  line = TrimLeft(line.substr(kKey.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = TrimLeft(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  std::string value;
  bool relative_to_home = false;
  if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
    if (home.empty()) return std::nullopt;
    relative_to_home = true;
    line.remove_prefix(5);
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      value.push_back(line[++i]);
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value.push_back(line[i]);
    }
  }
  if (!closed || value.find('\0') != std::string::npos) return std::nullopt;
  return relative_to_home ? std::string(home) + value : value;
}

constexpr const char* kDuring = "cannot open the user directories file";

// `fd` when it is open; otherwise ends the process when the failure is a shortage of the
// process, which says nothing about the file.
int Opened(int fd) {
  if (fd < 0 && IsProcessShortage(errno)) EndProcess(kDuring, errno);
  return fd;
}

// True when /proc/self/fd is the kernel's own, by the engine's one rule: only then does
// /proc/self/fd/N reopen the very object open at N.
bool ProcIsTheKernels() {
  try {
    return engine::ProcIsTheKernels(engine::RealHostCalls());
  } catch (const engine::ProcessShortage& shortage) {
    EndProcess(kDuring, shortage.error());
  }
}

// The file at `path` (links followed) opened for reading when it is a regular file; negative
// otherwise. The path is opened O_PATH, which runs no open of a FIFO or a device, and only once
// the object open there is known to be a regular file is that very object reopened for reading,
// through /proc/self/fd: a reopen by path could meet another object put there since. Without the
// kernel's own /proc nothing is opened for reading.
int OpenRegularFile(const std::string& path) {
  const UniqueDescriptor object(Opened(open(path.c_str(), O_PATH | O_CLOEXEC)));
  if (object.get() < 0) return -1;
  struct stat st;
  if (fstat(object.get(), &st) != 0) {
    if (IsProcessShortage(errno)) EndProcess(kDuring, errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode) || !ProcIsTheKernels()) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(object.get());
  return Opened(open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

}  // namespace

std::optional<std::string> MusicDirFromUserDirs(std::string_view text, std::string_view home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (auto value = ParseLine(line, home)) found = std::move(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found;
}

std::optional<std::string> MusicDirFromUserDirsFile(const std::string& path, std::string_view home) {
  const UniqueDescriptor file(OpenRegularFile(path));
  if (file.get() < 0) return std::nullopt;
  const int fd = file.get();
  // Read line by line to the end, however long the file. Each byte is looked at once for a line
  // end, and only the current line is held, up to kLongestUserDirsLine bytes: a longer line names
  // no folder, and its bytes are dropped as they come, up to its line end.
  std::optional<std::string> found;
  std::string line;       // the current line's bytes so far, unless it is too long
  bool too_long = false;  // the current line is longer than kLongestUserDirsLine
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or a file that cannot be read further: what was read counts
    std::string_view rest(chunk, static_cast<std::size_t>(n));
    for (;;) {
      const std::size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      if (!too_long && line.size() + piece.size() > kLongestUserDirsLine) {
        too_long = true;
        line.clear();
      }
      if (!too_long) line.append(piece);
      if (end == std::string_view::npos) break;
      if (!too_long) {
        if (auto value = ParseLine(line, home)) found = std::move(value);
      }
      line.clear();
      too_long = false;
      rest.remove_prefix(end + 1);
    }
  }
  if (!too_long) {
    if (auto value = ParseLine(line, home)) found = std::move(value);
  }
  return found;
}

std::optional<std::string> MusicFolderPath(bool* set_by_user) {
  if (set_by_user) *set_by_user = false;
  const std::optional<std::string> home = HomeDirectory();
  std::optional<std::string> config = AbsoluteEnvironment("XDG_CONFIG_HOME");
  if (!config && home) config = *home + "/.config";
  if (config) {
    if (auto music = MusicDirFromUserDirsFile(*config + "/user-dirs.dirs", home.value_or(""))) {
      if (set_by_user) *set_by_user = true;
      return music;
    }
  }
  return MusicUnder(home);
}


}  // namespace platform_posix
