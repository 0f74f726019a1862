#include <cstring>
#include <cwchar>
#include <string>

#include "platform/kernel.h"
#include "platform/posix/errno_table.h"
#include "platform/posix/host_text.h"
#include "platform/posix/platform_allocations.h"

namespace {

PWSTR HandOut(const char* text) {
  const std::wstring wide = platform_posix::WideFromHostBytes(text);
  auto* block = static_cast<wchar_t*>(
      platform_posix::AllocateFor(platform_posix::Deallocator::LocalFree, (wide.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(block, wide.c_str(), wide.size() + 1);
  return block;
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
