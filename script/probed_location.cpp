/*
 * Builds the locations to probe: seven well-known folders from environment variables, known
 * folders and the sandbox profile, then each given path. Texts become UTF-8 host bytes only when
 * they convert back to the same text. A well-known path is canonicalised and its host bytes come
 * from that form, while a given path keeps its bytes and is only canonicalised for display. A
 * location that gets no host bytes keeps an HRESULT in `failure` saying why.
 */
#include "script/probed_location.h"

#include "access/shown_path.h"
#include "locations/environment_lookup.h"
#include "locations/location_labels.h"
#include "locations/sandbox_folder_path.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/unique_allocation.h"

// Empty text gives empty bytes, not none. Any other text is converted twice: once to learn the
// size, once to fill the buffer.
std::optional<std::string> HostBytesOf(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  // The converter writes a unit no host byte stands for as "?": such bytes would not come back
  // as the same text.
  if (TextOfHostBytes(bytes) != text) return std::nullopt;
  return bytes;
}

// One UTF-8 byte never yields more than one UTF-16 unit, so a buffer of `bytes.size()` units
// suffices (for example, the two bytes of "é" give one unit). A failed conversion returns 0, which
// leaves the text empty.
std::wstring TextOfHostBytes(const std::string& bytes) {
  const int length = static_cast<int>(bytes.size());
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<std::size_t>(
      length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), length)));
  return text;
}

namespace {

// A location whose path text `lookup` is looked up as the folder lookup reads it. A path its
// source could not give is not looked up: its source's reason stands.
ProbedLocation Located(std::string_view id, std::wstring label, LocationPath path, const std::wstring& lookup) {
  ProbedLocation location{id, std::move(label), std::move(path), {}, std::nullopt, S_OK};
  location.failure = location.path.failure;
  // With no text and a failed lookup, the lookup's own HRESULT stays as the reason and nothing is
  // canonicalised.
  if (location.path.text.empty() && FAILED(location.failure)) return location;
  PWSTR normalised = nullptr;
  if (FAILED(PathAllocCanonicalize(lookup.c_str(), 0, &normalised))) {
    location.failure = E_INVALIDARG;
    return location;
  }
  // `normalised` is copied into the location while this owner still holds the allocation, which is
  // freed when the function returns.
  const LocalAllocation<> owned(normalised);
  location.normalised = normalised;
  location.host = HostBytesOf(location.normalised);
  if (!location.host) location.failure = E_INVALIDARG;
  return location;
}

ProbedLocation Located(std::string_view id, std::wstring label, LocationPath path) {
  // The copy is needed: passing `path.text` by reference next to `std::move(path)` could leave it
  // read after being moved from.
  const std::wstring lookup = path.text;
  return Located(id, std::move(label), std::move(path), lookup);
}

}  // namespace

bool PathWasFound(const ProbedLocation& location) {
  // A given path counts as found even when empty; a well-known one counts only if its source gave
  // text.
  return !location.path.text.empty() || location.path.source == PathSource::kCommandLine;
}

ProbedLocation GivenLocation(engine::HostCalls& calls, const std::wstring& given, std::string_view id) {
  ProbedLocation location{id, given, {given, PathSource::kCommandLine}, {}, HostBytesOf(given), S_OK};
  // A zero byte would end the path early: the kernel would open a shorter one.
  if (!location.host || location.host->find('\0') != std::string::npos) {
    location.host.reset();
    location.failure = location.path.failure = E_INVALIDARG;
    return location;
  }
  // Only the shown form is derived; `host` stays exactly as given.
  location.normalised = TextOfHostBytes(engine::ShownPath(calls, *location.host));
  return location;
}

std::vector<ProbedLocation> FindProbedLocations(engine::HostCalls& calls, const std::vector<std::wstring>& given) {
  std::vector<ProbedLocation> list;
  list.reserve(7 + given.size());
  list.push_back(Located("system-root", SystemRootLabel, ReadLocationPath(L"SystemRoot", NativeFolder::kWindows)));
  list.push_back(
      Located("program-files", ProgramFilesLabel, ReadLocationPath(L"ProgramFiles", NativeFolder::kProgramFiles)));
  std::wstring sandboxPath;
  HRESULT profileFailure = S_OK;
  // The profile lookup's HRESULT travels in the LocationPath, so Located reports it when no path
  // came back.
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath, &profileFailure);
  list.push_back(Located("app-container", AppContainerLabel,
                         {sandboxPath, PathSource::kProfileLookup, SandboxProfileName, L"", profileFailure}));
  list.push_back(Located("temp", TempLabel, ReadLocationPath(L"TEMP", NativeFolder::kTemp)));
  list.push_back(Located("music", MusicLabel, ReadMusicFolderPath()));
  // Whether SystemDrive is set decides both the source kind and the name recorded as its origin.
  const bool driveNamed = !ReadEnvironmentText(L"SystemDrive").empty();  // else the root directory
  list.push_back(Located("system-drive", SystemDriveLabel,
                         {ReadSystemDriveRoot(), driveNamed ? PathSource::kEnvironment : PathSource::kNativeDefault,
                          driveNamed ? L"SystemDrive" : L"SystemDriveRoot"}));
  list.push_back(Located("profile", ProfileLabel, ReadLocationPath(L"USERPROFILE", NativeFolder::kProfile)));
  for (const std::wstring& path : given) list.push_back(GivenLocation(calls, path, "path"));
  return list;
}
