/*
 * Reports the temporary directory as wide text ending in a slash, taken from TMPDIR, or /tmp when
 * that is unset or empty, using the two-call form of GetTempPathW.
 */
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/kernel.h"
#include "platform/posix/found_paths.h"
#include "platform/posix/host_text.h"

DWORD GetTempPathW(DWORD length, LPWSTR buffer) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::wstring path = platform_posix::WideFromHostBytes(tmpdir && tmpdir[0] != '\0' ? tmpdir : "/tmp");
  if (path.back() != L'/') path.push_back(L'/');
  const auto needed = static_cast<DWORD>(path.size() + 1);
  // A null or short buffer gets nothing, and the needed count including the terminator comes back:
  // "/tmp" becomes "/tmp/", which needs 6, so a length of 5 returns 6 and a length of 6 gets the
  // text and returns 5.
  if (!buffer || length < needed) return needed;
  std::wmemcpy(buffer, path.c_str(), needed);
  // The path is recorded only when it was actually handed out.
  platform_posix::RememberFoundPath(path);
  return needed - 1;
}
