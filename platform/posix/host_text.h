// The one converter between host bytes (file names, environment values, paths for the kernel)
// and wide text.
#pragma once

#include "platform/posix/layer_only.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform_posix {

/// Decodes bytes as UTF-8. Each byte that is not part of a valid sequence becomes the lone unit
/// U+DC80 + (byte - 0x80). Never fails.
std::wstring WideFromHostBytes(std::string_view bytes);

/// The same, appended to `*out`.
void AppendWideFromHostBytes(std::string_view bytes, std::wstring* out);

/// Decodes the first character of `bytes` as WideFromHostBytes does, into `*unit`, and returns
/// the number of bytes it took (1 to 4). Returns 0, leaving `*unit` alone, when `bytes` is empty,
/// or when `more` is true and `bytes` is only the start of a valid sequence that the bytes still
/// to come may complete; with `more` false such a start decodes byte by byte.
std::size_t DecodeHostCharacter(std::string_view bytes, bool more, wchar_t* unit);

/// Writes the UTF-8 form of `unit` to `out` (room for 4 bytes) and returns its length; 0, writing
/// nothing, for a surrogate or a value above U+10FFFF, which UTF-8 cannot carry.
std::size_t EncodeUtf8(wchar_t unit, char* out);

/// Encodes wide text as UTF-8, turning each unit U+DC80..U+DCFF back into its byte, so that
/// HostBytesFromWide(WideFromHostBytes(b)) == b for every b. Empty for text holding any other
/// surrogate or a value above U+10FFFF, which no host name can carry.
std::optional<std::string> HostBytesFromWide(std::wstring_view text);

}  // namespace platform_posix
