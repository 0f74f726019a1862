// Any wide text, written as a line or inside a prompt, leaves the console output stream good.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "probe/console_dialogue.h"
#include "console/console_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Output goes nowhere; what matters is the stream's state.
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
  close(null);
  InstallJapaneseLocale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::wstring text(size / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const std::wstring line = text.substr(0, text.find(L'\0'));  // the text up to its terminator

  WriteTextLine(line.c_str());
  ShowTargetPrompt(line, line.c_str());
  WriteEmptyLine();
  for (bool terminal : {false, true}) {
    const std::wstring safe = ConsoleSafeText(line, terminal);
    if (safe.size() != line.size()) std::abort();
    std::wcout << safe;
  }
  std::wcout.flush();
  if (!std::wcout.good()) std::abort();
  return 0;
}
