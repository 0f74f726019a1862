#include "report/json_stream.h"

#include <cstdio>
#include <string>

#include "platform/invariant.h"

namespace {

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

void JsonStream::Text(const CheckedText& text) {
  BeforeValue();
  if (!text.unicode) return PutByteValues(text.bytes);
  PutString(text);
}

void JsonStream::Text(std::wstring_view text) {
  CheckWideText(text, &checked_);
  Text(checked_);
}

void JsonStream::HostText(std::string_view bytes) {
  CheckHostBytes(bytes, &checked_);
  Text(checked_);
}

void JsonStream::Ascii(std::string_view text) {
  BeforeValue();
  std::wstring wide = L"\"";
  wide.append(text.begin(), text.end());
  wide += L'"';
  Put(wide);
}

void JsonStream::PutString(const CheckedText& text) {
  Put(L"\"");
  const std::wstring_view units = text.units;
  auto steering = text.steering.begin();  // the next unit that steers a terminal
  std::size_t plain_from = 0;             // the start of the run of units written as they are
  for (std::size_t i = 0; i < units.size(); ++i) {
    const wchar_t unit = units[i];
    const bool steers = steering != text.steering.end() && *steering == i;
    if (steers) ++steering;
    if (!steers && unit != L'"' && unit != L'\\') continue;
    Put(units.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    PutEscape(unit);
  }
  Put(units.substr(plain_from));
  Put(L"\"");
}

void JsonStream::PutEscape(wchar_t unit) {
  if (const wchar_t* escape = ShortEscape(unit)) return Put(escape);
  wchar_t escaped[8];
  std::swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(unit));
  Put(escaped);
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
