/*
 * Decodes UTF-8 into a reused wide buffer and hands a wide stream buffer only the units the decode
 * produced.
 */
#include "console/utf8_output.h"

#include <climits>

#include "platform/invariant.h"
#include "platform/kernel.h"

void WriteUtf8(std::wstreambuf& out, std::string_view utf8, std::wstring* units) {
  if (utf8.empty()) return;
  CHECK_INVARIANT(utf8.size() <= INT_MAX);
  const int length = static_cast<int>(utf8.size());
  units->resize(utf8.size());  // a byte decodes to a unit at most
  const int made = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, units->data(), length);
  // If the decode fails, made is 0 and nothing is written.
  out.sputn(units->data(), made);
}
