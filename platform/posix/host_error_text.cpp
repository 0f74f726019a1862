/*
 * Hands out the errno name and description behind an HRESULT as two wide strings freed with
 * LocalFree, failing when the code carries no host error or glibc knows no name for it.
 */
#include <cstring>

#include "platform/kernel.h"
#include "platform/posix/errno_table.h"
#include "platform/posix/host_text.h"
#include "platform/posix/platform_allocations.h"

namespace {

PWSTR HandOut(const char* text) {
  return platform_posix::CopyTextFor(platform_posix::Deallocator::LocalFree, platform_posix::WideFromHostBytes(text));
}

}  // namespace

BOOL GetHostErrorText(HRESULT code, PWSTR* name, PWSTR* message) {
  if (!name || !message) return FALSE;
  *name = *message = nullptr;
  const int error = platform_posix::ErrnoFromHresult(code);
  const char* symbol = error != 0 ? strerrorname_np(error) : nullptr;
  if (!symbol) return FALSE;
  *name = HandOut(symbol);
  *message = HandOut(strerrordesc_np(error));
  return TRUE;
}
