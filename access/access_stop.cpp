#include "access/access_stop.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "access/descriptor.h"
#include "access/errors.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot try access to a path";

// Appends segment `name` to the path `reached`.
void Append(std::string& reached, std::string_view name) {
  if (reached.back() != '/') reached.push_back('/');
  reached.append(name);
}

}  // namespace

std::optional<StopPoint> FindWhereAccessStops(HostCalls& calls, std::string_view path) {
  std::string reached = "/";
  Descriptor folder(calls, calls.OpenAt(AT_FDCWD, "/", O_PATH | O_CLOEXEC));
  int error = FileSystemError(folder.error(), kDuring);
  std::string name;
  for (std::size_t at = 1; error == 0 && at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    name.assign(path.substr(at, end - at));
    at = end + 1;
    if (name.empty()) continue;
    const int next = calls.OpenAt(folder.get(), name.c_str(), O_PATH | O_CLOEXEC);
    if (next < 0) {
      error = FileSystemError(-next, kDuring);
      // A folder that cannot be searched, or that is no folder, stops access itself; anything
      // else is the segment's own fault.
      struct stat entry;
      const bool link =
          calls.FstatAt(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
      if (link || (error != EACCES && error != EPERM && error != ENOTDIR)) Append(reached, name);
      break;
    }
    folder.Reset(next);
    Append(reached, name);
  }
  if (error == 0) return std::nullopt;
  return StopPoint{std::move(reached), error};
}

}  // namespace engine
