#include "console/utf8_output.h"

#include <climits>

#include "platform/invariant.h"
#include "platform/kernel.h"

void WriteUtf8(std::wstreambuf& out, std::string_view utf8, std::wstring* units) {
  units->resize(utf8.size());  // a byte decodes to a unit at most
  wchar_t* const to = units->data();
  std::size_t made = 0;
  for (const char byte : utf8) {
    if (static_cast<unsigned char>(byte) >= 0x80) {  // not ASCII: the platform's one decoder
      CHECK_INVARIANT(utf8.size() <= INT_MAX);
      const int length = static_cast<int>(utf8.size());
      made = static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, to, length));
      out.sputn(to, static_cast<std::streamsize>(made));
      return;
    }
    to[made++] = static_cast<wchar_t>(byte);  // ASCII is its own character
  }
  out.sputn(to, static_cast<std::streamsize>(made));
}
