/*
 * Holds every remembered path text in one process-wide set guarded by a mutex. Entries are never
 * removed, and lookups match the exact text.
 */
#include "platform/posix/common/found_paths.h"

#include <mutex>
#include <set>

namespace platform_posix {
namespace {

struct FoundPaths {
  std::mutex mutex;
  // std::less<> lets find take a wstring_view without building a wstring.
  std::set<std::wstring, std::less<>> paths;
};

FoundPaths& TheFoundPaths() {
  static FoundPaths found;
  return found;
}

}  // namespace

void RememberFoundPath(std::wstring path) {
  FoundPaths& found = TheFoundPaths();
  std::lock_guard lock(found.mutex);
  found.paths.insert(std::move(path));
}

bool IsFoundPath(std::wstring_view path) {
  FoundPaths& found = TheFoundPaths();
  std::lock_guard lock(found.mutex);
  return found.paths.find(path) != found.paths.end();
}

}  // namespace platform_posix
