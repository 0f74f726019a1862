/*
 * Turns engine values (rights, refusal causes, seccomp modes, user namespaces, trial notes and
 * error numbers) into the words a report shows. Narrow ASCII names serve machine-readable output,
 * and wide strings serve the text meant for reading. A value no case names gives an empty string,
 * except a cause, where kUnknown gives nullptr.
 */
#include "report/report_words.h"

#include "access/errors.h"

namespace {

// Each byte becomes one wide unit, which keeps ASCII text as it is.
std::wstring Widened(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

const wchar_t* AllowedWhy(Right right) {
  switch (right) {
    case Right::kRead: return L"it was read";
    case Right::kList: return L"it was listed";
    case Right::kWrite: return L"it could be written";
  }
  // Reached only for a value outside the three enumerators handled above.
  return L"";
}

const char* CauseName(engine::Cause cause) {
  switch (cause) {
    case engine::Cause::kReadOnlyFileSystem: return "read-only-file-system";
    case engine::Cause::kFileAttribute: return "file-attribute";
    case engine::Cause::kPermissions: return "permissions";
    case engine::Cause::kSecurityPolicy: return "security-policy";
    case engine::Cause::kUnknown: break;
  }
  // nullptr rather than text lets a caller tell that there is no cause to name, as for kUnknown.
  return nullptr;
}

const char* SeccompName(engine::SeccompMode mode) {
  switch (mode) {
    case engine::SeccompMode::kDisabled: return "disabled";
    case engine::SeccompMode::kStrict: return "strict";
    case engine::SeccompMode::kFilter: return "filter";
  }
  return "";
}

const char* UserNamespaceName(engine::UserNamespace space) {
  // Any value other than kInitial is shown as "nested".
  return space == engine::UserNamespace::kInitial ? "initial" : "nested";
}

const wchar_t* NoteText(engine::Note note) {
  using engine::Note;
  switch (note) {
    case Note::kNone: break;
    case Note::kNotAsked: return L"not tried: no expectation asks for it";
    case Note::kFifoNotOpened: return L"not tried: opening a FIFO would wake a process waiting on its other end";
    case Note::kSocketNotOpened: return L"not tried: a socket is connected to, not opened";
    case Note::kDeviceNotOpened: return L"not tried: opening a device can act on the device";
    case Note::kNoProc:
      return L"not tried: /proc is not usable here, and the object is only reopened through /proc/self/fd";
    case Note::kReplaced: return L"cannot be told: the path named another folder when it was opened again";
    case Note::kOverlay: return L"not tried: on overlayfs, opening a file for writing copies the whole file up";
    case Note::kFuse:
      return L"not tried: on a FUSE file system, opening a file for writing is handed to the file system's server";
    case Note::kNoUnnamedFiles:
      return L"cannot be told: this file system makes no unnamed files (O_TMPFILE), and a named one would be seen";
    case Note::kNotAFolder: return L"not tried: only a folder has entries to list";
    case Note::kNoPath: return L"not tried: no path was found";
    // The append-only reason shares its words with the text held in AppendedWhy.
    case Note::kAppendOnly: return AppendedWhy;
    case Note::kLink: return L"not tried: a link";
    case Note::kNotAskedByOnly: return L"not tried: not asked by --only";
  }
  return L"";
}

std::wstring NoteText(const engine::Trial& trial) {
  // A trial without a note gives empty text even when check_allows is set.
  if (trial.note == engine::Note::kNone) return {};
  // With check_allows, CheckAllowsPrefix comes first: a kLink note then reads CheckAllowsPrefix
  // followed by "not tried: a link".
  return (trial.check_allows ? CheckAllowsPrefix : L"") + std::wstring(NoteText(trial.note));
}

// The errno's symbolic name from engine::ErrorName, widened for wide output.
std::wstring ErrorNameText(int error) { return Widened(engine::ErrorName(error)); }

std::wstring ErrorMessageText(int error) { return Widened(engine::ErrorDescription(error)); }
