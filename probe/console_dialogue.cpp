#include "probe/console_dialogue.h"

#include <cwchar>
#include <iostream>
#include <locale>

#include <boost/format.hpp>

#include "platform/crt.h"
#include "console/console_text.h"
#include "probe/message_catalogue.h"

void InstallJapaneseLocale() {
  for (const char* name : {JapaneseLocaleName, FallbackLocaleName}) {
    try {
      std::locale::global(std::locale(name));
      // Wide text reaches the console converted to the locale's encoding, a line per write, and
      // input is read as characters whatever its bytes.
      _setmode(_fileno(stdout), _O_TEXT);
      _setmode(_fileno(stderr), _O_TEXT);
      _setmode(_fileno(stdin), _O_TEXT);
      return;
    } catch (const std::runtime_error&) {
      // the C library does not have this one, or cannot load it; try the next
    }
  }
  // The C++ library does not say why the C library refused (a locale missing, or no memory to
  // load its data), so the message names both causes rather than guess.
  throw LocaleUnavailable(std::string("no UTF-8 locale can be loaded (neither ") + JapaneseLocaleName + " nor " +
                          FallbackLocaleName + " is installed, or memory is short)");
}

void ReleaseJapaneseLocale() { std::locale::global(std::locale::classic()); }

void ShowTargetPrompt(const std::wstring& label, const wchar_t* shownText) {
  const bool terminal = ConsoleIsTerminal();
  std::wcout << boost::wformat(PromptFormat) % ConsoleSafeText(label, terminal) %
                    ConsoleSafeText(shownText, terminal);
}

void WaitForEnter() { std::wcin.ignore(); }

void WriteTextLine(const wchar_t* text) {
  if (ConsoleIsTerminal()) {
    std::wcout << ConsoleSafeText(text, true) << L'\n';
    std::wcout.flush();
    return;
  }
  // Exact, so written as it is, straight into the stream's buffer: a listing writes a line per
  // entry, and this is most of its cost.
  std::wstreambuf* out = std::wcout.rdbuf();
  out->sputn(text, static_cast<std::streamsize>(std::wcslen(text)));
  out->sputc(L'\n');
  out->pubsync();
}

void WriteEmptyLine() {
  std::wcout << L'\n';
  std::wcout.flush();
}
