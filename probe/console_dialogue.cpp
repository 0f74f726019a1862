#include "probe/console_dialogue.h"

#include <iostream>
#include <locale>

#include <boost/format.hpp>

#include "platform/crt.h"
#include "probe/console_text.h"
#include "probe/message_catalogue.h"

void InstallJapaneseLocale() {
  for (const char* name : {JapaneseLocaleName, FallbackLocaleName}) {
    try {
      std::locale::global(std::locale(name));
      // Wide text reaches the console converted to the locale's encoding, a line per write.
      _setmode(_fileno(stdout), _O_TEXT);
      return;
    } catch (const std::runtime_error&) {
      // the C library does not have this one; try the next
    }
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
