// A catalogue's message as the program fills it, for tests that check which message was chosen
// without a copy of its words.
#pragma once

#include <string>

#include <boost/format.hpp>

/// `format` (a catalogue's "%1%..." text) filled with `values` in order, as boost::wformat fills it.
template <typename... Values>
std::wstring Said(const wchar_t* format, const Values&... values) {
  return (boost::wformat(format) % ... % values).str();
}
