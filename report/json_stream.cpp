/*
 * Builds JSON text in a byte buffer, which Spill hands to a stream buffer as UTF-8 before clearing
 * it. A stack of levels, one per open array or object, records whether each holds a value yet and
 * whether it sits on one line; Begin and End push and pop it, and BeforeValue uses its top to
 * place the comma, newline and indent before each value. Key sets after_key_ so the value that
 * must follow gets no separator. Checked texts become escaped strings when Unicode, else arrays of
 * byte values.
 */
#include "report/json_stream.h"

#include <charconv>
#include <climits>
#include <string>

#include "console/utf8_output.h"
#include "platform/invariant.h"
#include "platform/kernel.h"

namespace {

// The short escape JSON has for `unit`, or none.
const char* ShortEscape(wchar_t unit) {
  switch (unit) {
    case L'"': return "\\\"";
    case L'\\': return "\\\\";
    case L'\n': return "\\n";
    case L'\t': return "\\t";
    case L'\r': return "\\r";
    case L'\b': return "\\b";
    case L'\f': return "\\f";
    default: return nullptr;
  }
}

}  // namespace

void JsonStream::Begin(char bracket, Layout layout) {
  BeforeValue();
  // A container opened inside a one-line container is forced onto one line too, so one-line
  // members never break.
  const bool inside_one_line = !levels_.empty() && levels_.back().one_line;
  levels_.push_back(Level{layout == Layout::kOneLine || inside_one_line});
  out_.push_back(bracket);
  Flow();
}

void JsonStream::End(char bracket) {
  // A key must be followed by its value before its container can close.
  CHECK_INVARIANT(!levels_.empty() && !after_key_);
  const Level level = levels_.back();
  levels_.pop_back();
  // An empty container closes right after its opening bracket, as in [], and a one-line one stays
  // on its line; otherwise the closing bracket goes on its own line, indented for the depth left
  // after the pop.
  if (!level.empty && !level.one_line) NewLine();
  out_.push_back(bracket);
  Flow();
}

void JsonStream::Key(std::string_view name) {
  CHECK_INVARIANT(!after_key_);
  BeforeValue();
  out_.push_back('"');
  out_.append(name);
  out_.append("\": ");
  after_key_ = true;
  Flow();
}

void JsonStream::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;  // the document's one value
  Level& level = levels_.back();
  // On one line members read {"a": 1, "b": 2}; otherwise the comma ends the line and the next
  // member starts on a new, indented one.
  if (!level.empty) out_.append(level.one_line ? ", " : ",");
  if (!level.one_line) NewLine();
  level.empty = false;
}

void JsonStream::EndDocument() {
  out_.push_back('\n');
  Flow();
}

void JsonStream::Spill() {
  WriteUtf8(*spill_, out_, &units_);
  out_.clear();
}

// Indents two spaces per open level.
void JsonStream::NewLine() {
  out_.push_back('\n');
  out_.append(2 * levels_.size(), ' ');
}

void JsonStream::Integer(std::uint64_t value) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615, so to_chars always fits.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Literal(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonStream::Text(const CheckedText& text) {
  BeforeValue();
  if (text.unicode) {
    PutString(text);
  } else {
    PutByteValues(text.bytes);
  }
  Flow();
}

void JsonStream::Text(std::wstring_view text) {
  // checked_ is reused as scratch by every call that checks text.
  CheckWideText(text, &checked_);
  Text(checked_);
}

void JsonStream::HostText(std::string_view bytes) {
  CheckHostBytes(bytes, &checked_);
  Text(checked_);
}

void JsonStream::Ascii(std::string_view text) {
  BeforeValue();
  out_.push_back('"');
  out_.append(text);
  out_.push_back('"');
  Flow();
}

void JsonStream::PutString(const CheckedText& text) {
  out_.push_back('"');
  const std::wstring_view units = text.units;
  // steering must list unit indices in increasing order: it is only advanced when its index is
  // reached.
  auto steering = text.steering.begin();  // the next unit that steers a terminal
  std::size_t plain_from = 0;             // the start of the run of units written as they are
  for (std::size_t i = 0; i < units.size(); ++i) {
    const wchar_t unit = units[i];
    const bool steers = steering != text.steering.end() && *steering == i;
    if (steers) ++steering;
    // Runs of plain units go out in one PutUnits call; an escaped unit first writes the run before
    // it, so a"b gives a, \", then b.
    if (!steers && unit != L'"' && unit != L'\\') continue;
    PutUnits(units.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    PutEscape(unit);
  }
  PutUnits(units.substr(plain_from));
  out_.push_back('"');
}

void JsonStream::PutEscape(wchar_t unit) {
  if (const char* escape = ShortEscape(unit)) return out_.append(escape), void();
  static constexpr char kHex[] = "0123456789abcdef";
  const auto value = static_cast<unsigned>(unit);  // every unit escaped is below U+10000
  const char escaped[] = {'\\', 'u', kHex[(value >> 12) & 0xF], kHex[(value >> 8) & 0xF], kHex[(value >> 4) & 0xF],
                          kHex[value & 0xF]};
  out_.append(escaped, sizeof escaped);
}

void JsonStream::PutUnits(std::wstring_view units) {
  if (units.empty()) return;
  // Units of a checked Unicode text are scalar values, which the platform's one encoder writes as
  // UTF-8, four bytes a unit at most.
  CHECK_INVARIANT(units.size() <= INT_MAX / 4);
  const int length = static_cast<int>(units.size());
  const std::size_t start = out_.size();
  // Room for four bytes a unit is made first, then the buffer is cut back to what the encoder
  // wrote; a result of zero or less appends nothing.
  out_.resize(start + units.size() * 4);
  const int size = WideCharToMultiByte(CP_UTF8, 0, units.data(), length, out_.data() + start, length * 4, nullptr,
                                       nullptr);
  out_.resize(start + static_cast<std::size_t>(size > 0 ? size : 0));
}

void JsonStream::PutByteValues(std::string_view bytes) {
  out_.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out_.append(", ");
    char digits[3];
    // Three digits suffice, since a byte's value is at most 255.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned char>(bytes[i])).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }
  out_.push_back(']');
}
