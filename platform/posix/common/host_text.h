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

/// What the encoder makes of a unit that UTF-8 cannot carry: a surrogate (among them the lone
/// units that carry host bytes) or a value above U+10FFFF.
enum class Unencodable {
  kFail,                     ///< every such unit fails the conversion
  kHostByte,                 ///< a unit carrying a host byte is that byte; any other fails
  kHostByteOrQuestionMark,   ///< a unit carrying a host byte is that byte; any other is "?"
  kQuestionMark,             ///< every such unit is "?"
};

/// The most bytes the encoder writes for one unit.
inline constexpr std::size_t kMaxBytesPerUnit = 4;

/// The one encoder of wide text into host bytes. Writes each unit of `text` to `out`, which has
/// room for kMaxBytesPerUnit bytes a unit, as UTF-8, and each unit UTF-8 cannot carry as
/// `policy` says; returns the end of what it wrote, or null when `policy` fails on a unit (what
/// came before that unit is then written).
char* EncodeHostText(std::wstring_view text, Unencodable policy, char* out);

/// Encodes wide text by EncodeHostText into a string; empty when `policy` fails on a unit. With
/// the default policy each unit U+DC80..U+DCFF goes back to its byte, so that
/// HostBytesFromWide(WideFromHostBytes(b)) == b for every b, and text holding any other
/// surrogate or a value above U+10FFFF, which no host name can carry, is refused.
std::optional<std::string> HostBytesFromWide(std::wstring_view text, Unencodable policy = Unencodable::kHostByte);

}  // namespace platform_posix
