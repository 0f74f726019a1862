#include "probe/console_dialogue.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <locale>
#include <new>

#include <boost/format.hpp>

#include "platform/crt.h"
#include "probe/console_text.h"
#include "probe/message_catalogue.h"

void InstallJapaneseLocale() {
  int failure = 0;  // why a locale that is installed could not be loaded
  for (const char* name : {JapaneseLocaleName, FallbackLocaleName}) {
    errno = 0;
    try {
      std::locale::global(std::locale(name));
      // Wide text reaches the console converted to the locale's encoding, a line per write, and
      // input is read as characters whatever its bytes.
      _setmode(_fileno(stdout), _O_TEXT);
      _setmode(_fileno(stdin), _O_TEXT);
      return;
    } catch (const std::runtime_error&) {
      // The C library says why: not installed (ENOENT), or installed but not loadable.
      if (errno != 0 && errno != ENOENT) failure = errno;
    }
  }
  if (failure == ENOMEM) throw std::bad_alloc();
  if (failure != 0) {
    throw LocaleUnavailable(std::string("cannot load a UTF-8 locale (") + JapaneseLocaleName + " or " +
                            FallbackLocaleName + "): " + std::strerror(failure));
  }
  throw LocaleUnavailable(std::string("no UTF-8 locale can be built (neither ") + JapaneseLocaleName + " nor " +
                          FallbackLocaleName + " is installed)");
}

void ReleaseJapaneseLocale() { std::locale::global(std::locale::classic()); }

void ShowTargetPrompt(const std::wstring& label, const wchar_t* shownText) {
  const bool terminal = ConsoleIsTerminal();
  std::wcout << boost::wformat(PromptFormat) % ConsoleSafeText(label, terminal) %
                    ConsoleSafeText(shownText, terminal);
}

void WaitForEnter() { std::wcin.ignore(); }

void WriteTextLine(const wchar_t* text) {
  std::wcout << ConsoleSafeText(text, ConsoleIsTerminal()) << L'\n';
  std::wcout.flush();
}

void WriteEmptyLine() {
  std::wcout << L'\n';
  std::wcout.flush();
}
