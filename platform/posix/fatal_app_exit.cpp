/*
 * Ends the process with the wide message as host bytes, or "fatal error" when it cannot be
 * encoded.
 */
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "platform/posix/host_text.h"
#include "platform/posix/process_end.h"

void FatalAppExitW(UINT, LPCWSTR message) {
  const std::optional<std::string> text = platform_posix::HostBytesFromWide(message ? message : L"");
  platform_posix::EndProcess(text ? text->c_str() : "fatal error", 0);
}
