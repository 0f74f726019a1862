#include "cli/fatal_error.h"

#include <exception>
#include <new>
#include <string>

#include "platform/kernel.h"

namespace {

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

void ReportFatalError() {
  const wchar_t* what = L"unknown error";
  std::wstring message;
  try {
    if (std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    what = L"out of memory";
  } catch (const std::exception& e) {
    try {
      message = WideMessage(e.what());
      what = message.c_str();
    } catch (const std::bad_alloc&) {
      what = L"out of memory";
    }
  } catch (...) {
  }
  FatalAppExitW(0, what);
}
