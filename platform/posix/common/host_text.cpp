#include "platform/posix/common/host_text.h"

namespace platform_posix {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when its first byte does not
// begin one. Rejects overlong forms, encoded surrogates and values above U+10FFFF.
std::size_t ValidSequenceLength(std::string_view s, char32_t* value) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    *value = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF && cont(1)) {
    *value = (char32_t{lead} & 0x1F) << 6 | (b(1) & 0x3F);
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF && cont(1) && cont(2)) {
    const char32_t v = (char32_t{lead} & 0x0F) << 12 | (char32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F);
    if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *value = v;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    const char32_t v = (char32_t{lead} & 0x07) << 18 | (char32_t{b(1)} & 0x3F) << 12 |
                       (char32_t{b(2)} & 0x3F) << 6 | (b(3) & 0x3F);
    if (v < 0x10000 || v > 0x10FFFF) return 0;
    *value = v;
    return 4;
  }
  return 0;
}

// True when `s` (shorter than a whole sequence) could be the start of a valid sequence: a lead
// byte followed only by continuation bytes that keep the value in range.
bool IsValidPrefix(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t needed = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return false;
  }
  if (s.size() >= needed) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b(i) < lo || b(i) > hi) return false;
  }
  return true;
}

// Writes the UTF-8 form of `unit` to `out` (room for 4 bytes) and returns its length; 0, writing
// nothing, for a surrogate or a value above U+10FFFF, which UTF-8 cannot carry.
std::size_t EncodeUtf8(wchar_t unit, char* out) {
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

// Writes a unit UTF-8 cannot carry as `policy` says; null when it fails.
char* EncodeUnencodable(wchar_t unit, Unencodable policy, char* out) {
  switch (policy) {
    case Unencodable::kFail: return nullptr;
    case Unencodable::kHostByte:
      if (!CarriesHostByte(unit)) return nullptr;
      *out = HostByteOf(unit);
      return out + 1;
    case Unencodable::kHostByteOrQuestionMark: *out = CarriesHostByte(unit) ? HostByteOf(unit) : '?'; return out + 1;
    case Unencodable::kQuestionMark: *out = '?'; return out + 1;
  }
  return nullptr;
}

}  // namespace

std::size_t DecodeHostCharacter(std::string_view bytes, bool more, wchar_t* unit) {
  if (bytes.empty()) return 0;
  char32_t value = 0;
  const std::size_t n = ValidSequenceLength(bytes, &value);
  if (n > 0) {
    *unit = static_cast<wchar_t>(value);
    return n;
  }
  if (more && IsValidPrefix(bytes)) return 0;
  *unit = UnitCarryingHostByte(static_cast<unsigned char>(bytes[0]));
  return 1;
}

wchar_t* DecodeHostBytes(std::string_view bytes, wchar_t* out) {
  while (const std::size_t n = DecodeHostCharacter(bytes, /*more=*/false, out)) {
    bytes.remove_prefix(n);
    ++out;
  }
  return out;
}

std::wstring WideFromHostBytes(std::string_view bytes) {
  std::wstring out(bytes.size(), L'\0');
  out.resize(static_cast<std::size_t>(DecodeHostBytes(bytes, out.data()) - out.data()));
  return out;
}

char* EncodeHostText(std::wstring_view text, Unencodable policy, char* out) {
  for (const wchar_t unit : text) {
    if (const std::size_t n = EncodeUtf8(unit, out)) {
      out += n;
    } else if (!(out = EncodeUnencodable(unit, policy, out))) {
      return nullptr;
    }
  }
  return out;
}

std::optional<std::string> HostBytesFromWide(std::wstring_view text, Unencodable policy) {
  std::string out(text.size() * kMaxBytesPerUnit, '\0');
  const char* end = EncodeHostText(text, policy, out.data());
  if (!end) return std::nullopt;
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

}  // namespace platform_posix
