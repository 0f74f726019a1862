// A word of ASCII text in both forms the program writes it: bytes (JSON, host text) and wide
// text (the standard streams). The wide form is built from the bytes when the program is
// compiled, so a word is spelt once and its two forms cannot differ.
#pragma once

#include <cstddef>
#include <string_view>

/// An ASCII word of fewer than `N` characters, in both forms, each ended by a zero.
template <std::size_t N>
class AsciiWord {
 public:
  /// Holds `text`, an ASCII literal; a literal too long for N, or a byte outside ASCII, does
  /// not compile.
  template <std::size_t M>
    requires(M <= N)
  consteval AsciiWord(const char (&text)[M]) {  // NOLINT: implicit, so that a table reads as words
    for (std::size_t i = 0; i + 1 < M; ++i) {
      if (static_cast<unsigned char>(text[i]) >= 0x80 || text[i] == '\0') throw "not an ASCII word";
      bytes_[i] = text[i];
      wide_[i] = static_cast<wchar_t>(text[i]);
      size_ = i + 1;
    }
  }

  /// The word as bytes.
  constexpr const char* bytes() const { return bytes_; }
  /// The word as wide text, each unit the byte's value.
  constexpr const wchar_t* wide() const { return wide_; }
  /// The word as bytes, for a comparison.
  constexpr std::string_view view() const { return {bytes_, size_}; }

 private:
  char bytes_[N] = {};
  wchar_t wide_[N] = {};
  std::size_t size_ = 0;
};

/// Deduces N from a literal: the word's own length and its zero.
template <std::size_t M>
AsciiWord(const char (&)[M]) -> AsciiWord<M>;
