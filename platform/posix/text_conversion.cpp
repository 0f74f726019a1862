/*
 * Implements the two UTF-8 conversion calls over host text rules: wide units that carry a host
 * byte are written back as that byte. Both accept only CP_UTF8 and report failure as 0 with the
 * last error set. With a size of 0, they return the needed count without writing.
 */
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/posix/host_text.h"

namespace {

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault) {
  if (codePage != CP_UTF8 || !text || length < -1 || size < 0 || defaultChar || usedDefault) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // A length of -1 takes the text up to and including its null, so the output gets a zero byte
  // too: L"ab" gives 3 bytes.
  const std::wstring_view units(text, length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length));
  std::string bytes;
  // Units are encoded one at a time. A unit that EncodeUtf8 rejects fails the call under
  // WC_ERR_INVALID_CHARS; otherwise it is written back as its host byte if it carries one, or else
  // as '?'.
  for (wchar_t unit : units) {
    char encoded[4];
    if (const std::size_t n = platform_posix::EncodeUtf8(unit, encoded)) {
      bytes.append(encoded, n);
    } else if (flags & WC_ERR_INVALID_CHARS) {
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else if (platform_posix::CarriesHostByte(unit)) {
      bytes.push_back(platform_posix::HostByteOf(unit));
    } else {
      bytes.push_back('?');
    }
  }
  // The whole conversion runs before the size checks, so a strict-mode failure is reported even
  // when only the size is asked for.
  if (size == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<std::size_t>(size)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int length, LPWSTR out, int size) {
  if (codePage != CP_UTF8 || !bytes || length < -1 || size < 0) return Fail(ERROR_INVALID_PARAMETER);
  const std::string_view input(bytes, length == -1 ? std::strlen(bytes) + 1 : static_cast<std::size_t>(length));
  const std::wstring text = platform_posix::WideFromHostBytes(input);
  // Under MB_ERR_INVALID_CHARS, any unit carrying a host byte fails the call instead of being
  // passed on.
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
