/*
 * Turns the engine's values into the report's words. Causes, seccomp modes and user namespaces
 * become byte names. Notes become wide text made of a head ("not tried: ", "cannot be told: " or
 * none) and a why. The errno texts are the engine's name and description, widened.
 */
#include "words/report_words.h"

#include "access/errors.h"
#include "words/verdict_words.h"

namespace {

// Each byte becomes one wide character of the same value, which keeps ASCII text as it reads.
std::wstring Widened(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

const char* CauseName(engine::Cause cause) {
  switch (cause) {
    case engine::Cause::kReadOnlyFileSystem: return "read-only-file-system";
    case engine::Cause::kFileAttribute: return "file-attribute";
    case engine::Cause::kPermissions: return "permissions";
    case engine::Cause::kSecurityPolicy: return "security-policy";
    // kUnknown leaves the switch and gets the null return, as does any value not named here.
    case engine::Cause::kUnknown: break;
  }
  return nullptr;
}

const char* SeccompName(engine::SeccompMode mode) {
  switch (mode) {
    case engine::SeccompMode::kDisabled: return "disabled";
    case engine::SeccompMode::kStrict: return "strict";
    case engine::SeccompMode::kFilter: return "filter";
  }
  // A value outside the three named modes gets an empty name.
  return "";
}

const char* UserNamespaceName(engine::UserNamespace space) {
  // Any value other than kInitial is named "nested".
  return space == engine::UserNamespace::kInitial ? "initial" : "nested";
}

namespace {

constexpr wchar_t kNotTried[] = L"not tried: ";
constexpr wchar_t kCannotBeTold[] = L"cannot be told: ";

// A note's words: what was not done (kNotTried, kCannotBeTold, or nothing) and why.
struct NoteWords {
  // Either kNotTried, kCannotBeTold or an empty string, never null.
  const wchar_t* head;
  const wchar_t* why;
};

// kAppendOnly has no head, so its whole text is AppendedWhy. kNone, or a value not listed, gives
// two empty strings, so NoteText returns "".
NoteWords WordsOf(engine::Note note) {
  using engine::Note;
  switch (note) {
    case Note::kNone: break;
    case Note::kNotAsked: return {kNotTried, L"no expectation asks for it"};
    case Note::kFifoNotOpened: return {kNotTried, L"opening a FIFO would wake a process waiting on its other end"};
    case Note::kSocketNotOpened: return {kNotTried, L"a socket is connected to, not opened"};
    case Note::kDeviceNotOpened: return {kNotTried, L"opening a device can act on the device"};
    case Note::kNoProc:
      return {kNotTried, L"/proc is not usable here, and the object is only reopened through /proc/self/fd"};
    case Note::kReplaced: return {kCannotBeTold, L"the path named another folder when it was opened again"};
    case Note::kOverlay: return {kNotTried, L"on overlayfs, opening a file for writing copies the whole file up"};
    case Note::kFuse:
      return {kNotTried, L"on a FUSE file system, opening a file for writing is handed to the file system's server"};
    case Note::kNoUnnamedFiles:
      return {kCannotBeTold, L"this file system makes no unnamed files (O_TMPFILE), and a named one would be seen"};
    case Note::kNotAFolder: return {kNotTried, L"only a folder has entries to list"};
    case Note::kNoPath: return {kNotTried, L"no path was found"};
    case Note::kAppendOnly: return {L"", AppendedWhy};
    case Note::kLink: return {kNotTried, L"a link"};
    case Note::kNotAskedByOnly: return {kNotTried, L"not asked by --only"};
  }
  return {L"", L""};
}

}  // namespace

std::wstring NoteText(engine::Note note) {
  const NoteWords words = WordsOf(note);
  return std::wstring(words.head) + words.why;
}

std::wstring NoteText(const engine::Trial& trial) {
  // Where the access check allows a right, what was not done is the try itself.
  if (trial.check_allows) return std::wstring(CheckAllowsPrefix) + kNotTried + WordsOf(trial.note).why;
  return NoteText(trial.note);
}

std::wstring ErrorNameText(int error) { return Widened(engine::ErrorName(error)); }

std::wstring ErrorMessageText(int error) { return Widened(engine::ErrorDescription(error)); }
