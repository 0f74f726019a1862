// One JSON document written as it is made, with nothing held but the path to the current value.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_text.h"

/// Writes one JSON document to a wide stream buffer value by value, as the caller makes it, so
/// that a document of any size needs no more memory than its deepest nesting. Output is
/// indented by two spaces a level; a container begun `OneLine` keeps itself and everything in
/// it on one line. The buffer is never flushed here: the caller flushes once, at the end.
/// The calls must make a well-formed document (a key before each member of an object, a value
/// after each key, every container ended); a call out of order is a fault of the caller.
class JsonStream {
 public:
  enum class Layout { kLines, kOneLine };

  /// Writes to `out`, which must outlive this.
  explicit JsonStream(std::wstreambuf& out) : out_(out) {}

  /// Starts an object or an array as the next value.
  void BeginObject(Layout layout = Layout::kLines) { Begin(L'{', layout); }
  void BeginArray(Layout layout = Layout::kLines) { Begin(L'[', layout); }
  /// Ends the innermost object or array.
  void EndObject() { End(L'}'); }
  void EndArray() { End(L']'); }

  /// Starts the next member of the innermost object: `name` must be ASCII that needs no escape.
  void Key(std::string_view name);

  /// A checked text as the next value: a JSON string when it is Unicode, else the array of its
  /// byte values, so that every host name comes back byte for byte. Inside a string, '"', '\',
  /// and every unit the check found to steer a terminal (every control character U+0000–U+001F,
  /// U+007F–U+009F, and every character that reorders or breaks a line) is escaped: exact for a
  /// reader, and harmless when the document is shown on a terminal. Nothing is asked of any
  /// other part here: the text comes checked.
  void Text(const CheckedText& text);
  /// Wide text as the next value, checked first (CheckWideText): a unit that carries a host byte
  /// makes it the array of its bytes.
  void Text(std::wstring_view text);
  /// Host bytes (a path) as the next value, checked first (CheckHostBytes): a JSON string when
  /// they are UTF-8, else the array of the byte values.
  void HostText(std::string_view bytes);
  /// A string value of ASCII text that needs no escape.
  void Ascii(std::string_view text);
  /// A whole number as the next value.
  void Integer(std::uint64_t value) { Literal(std::to_wstring(value)); }
  void Null() { Literal(L"null"); }
  void Bool(bool value) { Literal(value ? L"true" : L"false"); }

  /// Writes the line feed that ends the document, after its last value.
  void EndDocument() { Put(L"\n"); }

 private:
  struct Level {
    bool one_line;
    bool empty = true;
  };

  void Begin(wchar_t bracket, Layout layout);
  void End(wchar_t bracket);
  void BeforeValue();
  void Literal(std::wstring_view text) {
    BeforeValue();
    Put(text);
  }
  void Put(std::wstring_view text) { out_.sputn(text.data(), static_cast<std::streamsize>(text.size())); }
  void PutString(const CheckedText& text);
  void PutEscape(wchar_t unit);
  void PutByteValues(std::string_view bytes);
  void NewLine();

  std::wstreambuf& out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  CheckedText checked_;  // the check of the last unchecked text, kept for its capacity
};
