#include "access/access_stop.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "access/descriptor.h"
#include "access/errors.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot try access to a path";

// The longest path the kernel takes, its terminating zero included.
constexpr std::size_t kPathMax = 4096;

// The end of each segment of `path`, in order.
std::vector<std::size_t> SegmentEnds(std::string_view path) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) ends.push_back(end);
    at = end + 1;
  }
  return ends;
}

// The shortest prefix of `path`, ending at a segment's end, that fails to open with ELOOP: links
// are counted along the whole path, so once a prefix takes more than the kernel allows, every
// longer one does too, and a binary search finds the first.
std::string FirstLoopingPrefix(HostCalls& calls, std::string_view path) {
  const std::vector<std::size_t> ends = SegmentEnds(path);
  std::size_t low = 0, high = ends.size();  // the first looping prefix ends at ends[low..high)
  while (low + 1 < high) {
    const std::size_t middle = low + (high - low - 1) / 2;
    const std::string prefix(path.substr(0, ends[middle]));
    const Descriptor opened(calls, calls.OpenAt(AT_FDCWD, prefix.c_str(), O_PATH | O_CLOEXEC));
    if (FileSystemError(opened.error(), kDuring) == ELOOP) {
      high = middle + 1;
    } else {
      low = middle + 1;
    }
  }
  return std::string(path.substr(0, ends.empty() ? path.size() : ends[low]));
}

}  // namespace

std::optional<StopPoint> FindWhereAccessStops(HostCalls& calls, std::string_view path, int whole_error) {
  // A path the kernel finds too long stops at the segment that holds its byte 4,096: that is
  // where the kernel's limit falls.
  // The kernel refuses such a path before it looks up any of it, so nothing is walked.
  if (whole_error == ENAMETOOLONG && path.size() >= kPathMax) {
    return StopPoint{std::string(path.substr(0, std::min(path.find('/', kPathMax - 1), path.size()))), ENAMETOOLONG};
  }
  // The kernel starts a relative path at the working folder itself, never at its name: the
  // folders above it may not be searchable, and nothing of them is asked.
  const bool relative = path.empty() || path.front() != '/';
  // The point reached is path[0, reached): 0 is where the walk started. Kept as a length, so each
  // step costs the segment's length, never the length of the path walked so far.
  std::size_t reached = 0;
  const auto point = [&] {
    return reached == 0 ? std::string(relative ? "." : "/") : std::string(path.substr(0, reached));
  };
  Descriptor opened(calls, relative ? -EBADF : calls.OpenAt(AT_FDCWD, "/", O_PATH | O_CLOEXEC));
  int folder = relative ? AT_FDCWD : opened.get();
  int error = relative ? 0 : FileSystemError(opened.error(), kDuring);
  std::string name;
  for (std::size_t at = 0; error == 0 && at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    name.assign(path.substr(at, end - at));
    at = end + 1;
    // Empty segments are skipped as the kernel skips them; "." and ".." are looked up in the
    // folder as any name is, which asks for its search right, as the kernel does.
    if (name.empty()) continue;
    const int next = calls.OpenAt(folder, name.c_str(), O_PATH | O_CLOEXEC);
    if (next < 0) {
      error = FileSystemError(-next, kDuring);
      // A folder that cannot be searched, or that is no folder, stops access itself; anything
      // else is the segment's own fault.
      struct stat entry;
      const bool link =
          calls.FstatAt(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
      if (link || (error != EACCES && error != EPERM && error != ENOTDIR)) reached = end;
      break;
    }
    opened.Reset(next);
    folder = next;
    reached = end;
  }
  if (error != 0) return StopPoint{point(), error};
  // Every segment opens on its own, yet the whole path does not: the kernel met its error only
  // along the whole path: a count of links followed past its limit, or a trailing "/" after an
  // object that is no folder (which is then where access stops).
  if (whole_error == ELOOP) return StopPoint{FirstLoopingPrefix(calls, path), ELOOP};
  if (whole_error == ENOTDIR) return StopPoint{point(), ENOTDIR};
  if (whole_error != 0) return StopPoint{std::string(path), whole_error};
  return std::nullopt;
}

}  // namespace engine
