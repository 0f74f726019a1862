// Runtime strings made from host bytes (an item's path), which keep those bytes beside their wide
// text, so that standard output can write a listing's line as the bytes it was read as instead of
// encoding the text again.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <string>
#include <string_view>

#include "platform/runtime_string.h"

namespace platform_posix {

/// Host bytes and their wide text as WideFromHostBytes gives it, made together so that they
/// always agree; for a prefix that many strings share, decoded once.
class HostText {
 public:
  /// Holds `bytes` and decodes them.
  explicit HostText(std::string bytes);
  /// The host bytes.
  const std::string& bytes() const { return bytes_; }
  /// WideFromHostBytes(bytes()).
  const std::wstring& units() const { return units_; }

 private:
  std::string bytes_;
  std::wstring units_;
};

/// Makes a string whose text is `prefix.units()` followed by `name` decoded as WideFromHostBytes
/// decodes it, and which keeps `prefix.bytes()` followed by `name`: the bytes its text decodes
/// from, unit by unit, so that EncodeHostText gives them back under any policy that turns a unit
/// carrying a host byte into that byte. It is published as the newest such text
/// (PublishHostBytesNote) until another is made or it goes, so HostBytesOfText gives its bytes
/// for its raw buffer. Empty bytes give the null handle. E_POINTER for a null `string`. Release
/// with WindowsDeleteString. Memory exhaustion throws std::bad_alloc. (Implemented with the
/// string handles, in runtime_string.cpp.)
HRESULT MakeHostBytesString(const HostText& prefix, std::string_view name, HSTRING* string);

}  // namespace platform_posix
