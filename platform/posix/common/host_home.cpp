/*
 * Resolves the user's home from HOME or from the account entry of the real user ID, accepting only
 * absolute paths.
 */
#include "platform/posix/common/host_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/common/process_end.h"

namespace platform_posix {

std::optional<std::string> HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') {
    if (home[0] != '/') return std::nullopt;
    return std::string(home);
  }
  std::vector<char> buffer(4096);
  passwd entry;
  passwd* found = nullptr;
  int error;
  // The buffer starts at 4096 bytes and doubles while getpwuid_r answers ERANGE.
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // A process shortage ends the process. Any other error, or no entry at all, gives no home.
  if (error != 0 && IsProcessShortage(error)) EndProcess("cannot read the account database", error);
  if (!found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return std::string(found->pw_dir);
}

}  // namespace platform_posix
