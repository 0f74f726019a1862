#include "report/json_stream.h"

#include <climits>
#include <cstdio>
#include <string>

#include "platform/invariant.h"
#include "platform/kernel.h"
#include "console/console_text.h"

namespace {

// A unit that UTF-8 cannot carry: a surrogate (a host byte that is not UTF-8 arrives as one) or
// a value past the last code point.
bool IsScalarValue(wchar_t unit) {
  const auto c = static_cast<std::uint32_t>(unit);
  return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

bool NeedsEscape(wchar_t unit) { return unit == L'"' || unit == L'\\' || SteersTerminal(unit); }

// The short escape JSON has for `unit`, or none.
const wchar_t* ShortEscape(wchar_t unit) {
  switch (unit) {
    case L'"': return L"\\\"";
    case L'\\': return L"\\\\";
    case L'\n': return L"\\n";
    case L'\t': return L"\\t";
    case L'\r': return L"\\r";
    case L'\b': return L"\\b";
    case L'\f': return L"\\f";
    default: return nullptr;
  }
}

}  // namespace

void JsonStream::Begin(wchar_t bracket, Layout layout) {
  BeforeValue();
  const bool inside_one_line = !levels_.empty() && levels_.back().one_line;
  levels_.push_back(Level{layout == Layout::kOneLine || inside_one_line});
  const wchar_t text[] = {bracket, L'\0'};
  Put(text);
}

void JsonStream::End(wchar_t bracket) {
  CHECK_INVARIANT(!levels_.empty() && !after_key_);
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty && !level.one_line) NewLine();
  const wchar_t text[] = {bracket, L'\0'};
  Put(text);
}

void JsonStream::Key(std::string_view name) {
  CHECK_INVARIANT(!after_key_);
  BeforeValue();
  std::wstring text = L"\"";
  text.append(name.begin(), name.end());
  text += L"\": ";
  Put(text);
  after_key_ = true;
}

void JsonStream::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;  // the document's one value
  Level& level = levels_.back();
  if (!level.empty) Put(level.one_line ? L", " : L",");
  if (!level.one_line) NewLine();
  level.empty = false;
}

void JsonStream::NewLine() {
  Put(L"\n");
  for (std::size_t i = 0; i < levels_.size(); ++i) Put(L"  ");
}

void JsonStream::Text(std::wstring_view text) {
  BeforeValue();
  for (wchar_t unit : text) {
    if (!IsScalarValue(unit)) return PutBytes(text);
  }
  PutString(text);
}

void JsonStream::Ascii(std::string_view text) {
  BeforeValue();
  std::wstring wide = L"\"";
  wide.append(text.begin(), text.end());
  wide += L'"';
  Put(wide);
}

void JsonStream::PutString(std::wstring_view text) {
  Put(L"\"");
  std::size_t plain_from = 0;  // the start of the run of units written as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    const bool plain_ascii = unit >= 0x20 && unit < 0x7F && unit != L'"' && unit != L'\\';  // most of a path
    if (plain_ascii || !NeedsEscape(unit)) continue;
    Put(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    if (const wchar_t* escape = ShortEscape(unit)) {
      Put(escape);
    } else {
      wchar_t escaped[8];
      std::swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(unit));
      Put(escaped);
    }
  }
  Put(text.substr(plain_from));
  Put(L"\"");
}

void JsonStream::HostText(std::string_view bytes) {
  BeforeValue();
  CHECK_INVARIANT(bytes.size() <= INT_MAX);
  const int length = static_cast<int>(bytes.size());
  // Each byte decodes to one unit at most.
  decoded_.resize(bytes.size());
  const int units =
      length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, decoded_.data(), length);
  if (length != 0 && units == 0) return PutByteValues(bytes);
  PutString(std::wstring_view(decoded_.data(), static_cast<std::size_t>(units)));
}

void JsonStream::PutBytes(std::wstring_view text) {
  CHECK_INVARIANT(text.size() <= INT_MAX / 4);
  const int length = static_cast<int>(text.size());
  std::string bytes(static_cast<std::size_t>(length) * 4, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), length * 4, nullptr, nullptr);
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  PutByteValues(bytes);
}

void JsonStream::PutByteValues(std::string_view bytes) {
  std::wstring out = L"[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += L", ";
    out += std::to_wstring(static_cast<unsigned char>(bytes[i]));
  }
  out += L']';
  Put(out);
}
