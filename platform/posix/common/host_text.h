// The one converter between host bytes (file names, environment values, paths for the kernel)
// and wide text.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform_posix {

/// Decodes bytes as UTF-8. Each byte that is not part of a valid sequence becomes the lone unit
/// U+DC80 + (byte - 0x80). Never fails.
std::wstring WideFromHostBytes(std::string_view bytes);

/// The same, written to `out`, which has room for `bytes.size()` units (never more are needed);
/// returns the end of what it wrote. For callers that decode straight into a buffer of their own.
wchar_t* DecodeHostBytes(std::string_view bytes, wchar_t* out);

/// Decodes the first character of `bytes` as WideFromHostBytes does, into `*unit`, and returns
/// the number of bytes it took (1 to 4). Returns 0, leaving `*unit` alone, when `bytes` is empty,
/// or when `more` is true and `bytes` is only the start of a valid sequence that the bytes still
/// to come may complete; with `more` false such a start decodes byte by byte.
std::size_t DecodeHostCharacter(std::string_view bytes, bool more, wchar_t* unit);

/// True for a lone unit U+DC80..U+DCFF: the form a host byte 0x80..0xFF that is not part of a
/// valid UTF-8 sequence takes in wide text.
constexpr bool CarriesHostByte(wchar_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
/// The host byte a unit for which CarriesHostByte holds stands for.
constexpr char HostByteOf(wchar_t unit) { return static_cast<char>(unit - 0xDC00); }
/// The lone unit that stands for host byte `byte` (0x80..0xFF).
constexpr wchar_t UnitCarryingHostByte(unsigned char byte) { return static_cast<wchar_t>(0xDC00 + byte); }

/// Writes the UTF-8 form of `unit` to `out` (room for 4 bytes) and returns its length; 0, writing
/// nothing, for a surrogate or a value above U+10FFFF, which UTF-8 cannot carry. Inline: the
/// console writes every character of its output through it.
inline std::size_t EncodeUtf8(wchar_t unit, char* out) {
  const auto c = static_cast<char32_t>(unit);
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  if (c > 0x10FFFF) return 0;
  out[0] = static_cast<char>(0xF0 | c >> 18);
  out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

/// Encodes wide text as UTF-8, turning each unit U+DC80..U+DCFF back into its byte, so that
/// HostBytesFromWide(WideFromHostBytes(b)) == b for every b. Empty for text holding any other
/// surrogate or a value above U+10FFFF, which no host name can carry.
std::optional<std::string> HostBytesFromWide(std::wstring_view text);

}  // namespace platform_posix
