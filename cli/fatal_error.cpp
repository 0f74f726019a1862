#include "cli/fatal_error.h"

#include <exception>
#include <iostream>
#include <locale>
#include <new>
#include <string>

#include "platform/kernel.h"
#include "words/usage_words.h"

namespace {

// The one that watches standard output now, if any.
WholeLineOutput* watching = nullptr;

// The message of an exception as wide text: its ASCII characters as they are, any other byte
// as "?" (the messages here are the program's own and the C++ library's, all ASCII).
std::wstring WideMessage(const char* what) {
  std::wstring out;
  for (const char* c = what; *c; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'?');
  }
  return out;
}

}  // namespace

WholeLineOutput::WholeLineOutput() : out_(std::wcout.rdbuf()) {
  pubimbue(std::locale::classic());  // no locale of its own: it passes units on as they are
  std::wcout.rdbuf(this);
  watching = this;
}

WholeLineOutput::~WholeLineOutput() {
  std::wcout.rdbuf(out_);
  watching = nullptr;
}

void WholeLineOutput::EndWithWholeLine() {
  if (inside_line_) sputc(L'\n');
  pubsync();
}

WholeLineOutput::int_type WholeLineOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  inside_line_ = traits_type::to_char_type(c) != L'\n';
  return out_->sputc(traits_type::to_char_type(c));
}

std::streamsize WholeLineOutput::xsputn(const wchar_t* text, std::streamsize count) {
  if (count > 0) inside_line_ = text[count - 1] != L'\n';
  return out_->sputn(text, count);
}

int WholeLineOutput::sync() { return out_->pubsync(); }

void ReportFatalError() {
  if (watching) watching->EndWithWholeLine();
  const wchar_t* what = UnknownErrorMessage;
  std::wstring message;
  try {
    if (std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    what = OutOfMemoryMessage;
  } catch (const std::exception& e) {
    try {
      message = WideMessage(e.what());
      what = message.c_str();
    } catch (const std::bad_alloc&) {
      what = OutOfMemoryMessage;
    }
  } catch (...) {
  }
  FatalAppExitW(0, what);
}
