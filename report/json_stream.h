// One JSON document written as it is made, with nothing held but the path to the current value.
#pragma once

#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_text.h"

/// Writes one JSON document as UTF-8 bytes value by value, as the caller makes it, appending to
/// a byte buffer that its owner hands on, or handing each value on to a wide stream, so that a
/// document of any size needs no more memory than its deepest nesting and a line. Output
/// is indented by two spaces a level; a container begun `OneLine` keeps itself and everything in
/// it on one line. Nothing is allocated but the growth of the buffers it keeps. The calls must make a well-formed document (a key before each member of an
/// object, a value after each key, every container ended); a call out of order is a fault of the
/// caller.
class JsonStream {
 public:
  enum class Layout { kLines, kOneLine };

  /// Appends to `out`, which must outlive this. With `spill`, the bytes each call makes are
  /// handed to it (WriteUtf8) as the call ends, as if written there: a run cut short leaves
  /// there the document up to its last call. The stream is never flushed here: the caller
  /// flushes once, at the end.
  explicit JsonStream(std::string& out, std::wstreambuf* spill = nullptr) : out_(out), spill_(spill) {}

  /// Starts an object or an array as the next value.
  void BeginObject(Layout layout = Layout::kLines) { Begin('{', layout); }
  void BeginArray(Layout layout = Layout::kLines) { Begin('[', layout); }
  /// Ends the innermost object or array.
  void EndObject() { End('}'); }
  void EndArray() { End(']'); }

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
  void Integer(std::uint64_t value);
  void Null() { Literal("null"); }
  void Bool(bool value) { Literal(value ? "true" : "false"); }
  /// A value already written as JSON text by a stream of its own, on one line (a container begun
  /// `OneLine` at its top), written as it is: for a value many records share, made once.
  void Prepared(std::string_view json) { Literal(json); }

  /// Writes the line feed that ends the document, after its last value.
  void EndDocument();

 private:
  struct Level {
    bool one_line;
    bool empty = true;
  };

  void Begin(char bracket, Layout layout);
  void End(char bracket);
  void BeforeValue();
  void Literal(std::string_view text) {
    BeforeValue();
    out_.append(text);
    Flow();
  }
  // Hands the bytes made on, with `spill`.
  void Flow() {
    if (spill_) Spill();
  }
  void PutString(const CheckedText& text);
  void PutEscape(wchar_t unit);
  void PutUnits(std::wstring_view units);
  void PutByteValues(std::string_view bytes);
  void NewLine();
  void Spill();

  std::string& out_;
  std::wstreambuf* const spill_;
  std::wstring units_;  // the bytes spilled, as the wide stream takes them, kept for its capacity
  std::vector<Level> levels_;
  bool after_key_ = false;
  CheckedText checked_;  // the check of the last unchecked text, kept for its capacity
};
