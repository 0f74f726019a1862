// The program's whole console surface: locale, prompt, waits and lines. All output goes to
// std::wcout and all input comes from std::wcin; no operation reports a status.
#pragma once

#include <stdexcept>
#include <string>

/// Thrown when no locale with a UTF-8 encoding can be loaded (none is installed, or memory is too
/// short to load one: the C library does not say which, and the message names both); nothing
/// has been written then.
class LocaleUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Makes the Japanese locale (or, without it, the fallback UTF-8 locale) the global locale for
/// all categories, which also sets the C library's locale, and puts standard output in text mode,
/// converting wide text to that locale's encoding, and standard input in text mode. Call once,
/// before any output. Throws LocaleUnavailable when neither can be loaded, std::bad_alloc when
/// memory runs out while the C++ library builds the locale around the C library's.
void InstallJapaneseLocale();

/// Makes the classic locale global again, releasing the installed one. Call once, after the last
/// output and the last wait.
void ReleaseJapaneseLocale();

/// Writes the two-line prompt for one target, with no line end and no flush. Label and shown
/// text are inserted literally, made safe for a terminal when output is one.
void ShowTargetPrompt(const std::wstring& label, const wchar_t* shownText);

/// Flushes pending output, then consumes exactly one character of input, blocking until one is
/// available; returns at once once input has ended.
void WaitForEnter();

/// Writes `text` (made safe for a terminal when output is one), one line feed, and flushes.
void WriteTextLine(const wchar_t* text);

/// Writes one line feed and flushes.
void WriteEmptyLine();
