// The kernel family's small services: the host's errors in result codes, text conversion, the process's
// end for a fatal error or a platform exception, and LocalFree. Events live in kernel_events.cpp.
#include "platform/kernel.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/common/errno_table.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/platform_allocations.h"
#include "platform/posix/common/process_end.h"

namespace {

// Records `error` for GetLastError and returns 0, the failure value of both conversion functions.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

HRESULT HresultFromHostError(int error) { return platform_posix::HresultFromErrno(error); }

int HostErrorFromHresult(HRESULT code) { return platform_posix::ErrnoFromHresult(code); }

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault) {
  if (codePage != CP_UTF8 || !text || length < -1 || size < 0 || defaultChar || usedDefault) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // With length -1 the terminator is counted in, so the output ends with a zero: L"ab" gives 3
  // bytes.
  const std::wstring_view units(text, length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length));
  // Without WC_ERR_INVALID_CHARS an unencodable unit becomes its host byte or '?'; with it the
  // whole conversion fails, as U+DCFF does in the tests.
  const std::optional<std::string> bytes = platform_posix::HostBytesFromWide(
      units, (flags & WC_ERR_INVALID_CHARS) ? platform_posix::Unencodable::kFail
                                            : platform_posix::Unencodable::kHostByteOrQuestionMark);
  if (!bytes) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  // A size of 0 is a query: the needed count comes back and `out` is never touched, so it may be
  // null.
  if (size == 0) return static_cast<int>(bytes->size());
  // Nothing is written when the buffer is short; an 11-byte result with size 3 fails with
  // ERROR_INSUFFICIENT_BUFFER.
  if (bytes->size() > static_cast<std::size_t>(size)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, bytes->data(), bytes->size());
  return static_cast<int>(bytes->size());
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int length, LPWSTR out, int size) {
  if (codePage != CP_UTF8 || !bytes || length < -1 || size < 0) return Fail(ERROR_INVALID_PARAMETER);
  const std::string_view input(bytes, length == -1 ? std::strlen(bytes) + 1 : static_cast<std::size_t>(length));
  const std::wstring text = platform_posix::WideFromHostBytes(input);
  if (flags & MB_ERR_INVALID_CHARS) {
    for (wchar_t unit : text) {
      if (platform_posix::CarriesHostByte(unit)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  if (size == 0) return static_cast<int>(text.size());
  if (text.size() > static_cast<std::size_t>(size)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::wmemcpy(out, text.data(), text.size());
  return static_cast<int>(text.size());
}

void FatalAppExitW(UINT, LPCWSTR message) {
  const std::optional<std::string> text = platform_posix::HostBytesFromWide(message ? message : L"");
  platform_posix::EndProcess(text ? text->c_str() : "fatal error", 0);
}

void SetFatalExitCode(UINT code) { platform_posix::SetEndStatus(static_cast<int>(code)); }

void RaiseException(DWORD code, DWORD flags, DWORD, const std::uintptr_t*) {
  // No handler can exist on this host, so every platform exception ends the process, a
  // continuable one too. Standard output already holds every finished line.
  char what[80];
  // 80 bytes hold the longest form: "unhandled non-continuable platform exception 0x80070006" is
  // 55 characters.
  std::snprintf(what, sizeof what, "unhandled %splatform exception 0x%08X",
                (flags & EXCEPTION_NONCONTINUABLE) ? "non-continuable " : "", static_cast<unsigned>(code));
  platform_posix::EndProcess(what, 0);
}

void* LocalFree(void* memory) {
  // Null is accepted and ignored, and null is returned in every case.
  if (memory) platform_posix::ReleaseFrom(platform_posix::Deallocator::LocalFree, memory);
  return nullptr;
}
