// The one converter between host bytes (file names, environment values, paths for the kernel)
// and wide text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Decodes bytes as UTF-8. Each byte that is not part of a valid sequence becomes the lone unit
/// U+DC80 + (byte - 0x80). Never fails.
std::wstring WideFromHostBytes(std::string_view bytes);

/// Encodes wide text as UTF-8, turning each unit U+DC80..U+DCFF back into its byte, so that
/// HostBytesFromWide(WideFromHostBytes(b)) == b for every b. Empty for text holding any other
/// surrogate or a value above U+10FFFF, which no host name can carry.
std::optional<std::string> HostBytesFromWide(std::wstring_view text);
