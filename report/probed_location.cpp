#include "report/probed_location.h"

#include "locations/environment_lookup.h"
#include "locations/sandbox_folder_path.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/unique_allocation.h"

namespace {

// The host bytes of a lookup's normalised text, each unit carrying a host byte going back to that
// byte; none for text no host name can carry: the converter writes such a unit as "?", so the
// bytes would not come back as the same text.
std::optional<std::string> HostBytes(const std::wstring& text) {
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  std::wstring back(bytes.size(), L'\0');
  back.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, back.data(), size)));
  if (back != text) return std::nullopt;
  return bytes;
}

// A location whose path text `lookup` is looked up as the folder lookup reads it. A path its
// source could not give is not looked up: its source's reason stands.
ProbedLocation Located(std::string_view id, std::wstring label, LocationPath path, const std::wstring& lookup) {
  ProbedLocation location{id, std::move(label), std::move(path), {}, std::nullopt, S_OK};
  location.failure = location.path.failure;
  if (location.path.text.empty() && FAILED(location.failure)) return location;
  PWSTR normalised = nullptr;
  if (FAILED(PathAllocCanonicalize(lookup.c_str(), 0, &normalised))) {
    location.failure = E_INVALIDARG;
    return location;
  }
  const LocalAllocation<> owned(normalised);
  location.normalised = normalised;
  location.host = HostBytes(location.normalised);
  if (!location.host) location.failure = E_INVALIDARG;
  return location;
}

ProbedLocation Located(std::string_view id, std::wstring label, LocationPath path) {
  const std::wstring lookup = path.text;
  return Located(id, std::move(label), std::move(path), lookup);
}

}  // namespace

bool PathWasFound(const ProbedLocation& location) {
  return !location.path.text.empty() || location.path.source == PathSource::kCommandLine;
}

ProbedLocation GivenLocation(const std::wstring& given, std::string_view id) {
  LocationPath path{given, PathSource::kCommandLine};
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD length = needed ? GetFullPathNameW(given.c_str(), needed, full.data(), nullptr) : 0;
  if (length == 0 || length >= needed) {
    const DWORD error = GetLastError();
    path.failure = length == 0 && error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_INVALIDARG;
    return ProbedLocation{id, given, std::move(path), {}, std::nullopt, path.failure};
  }
  full.resize(length);
  return Located(id, given, std::move(path), full);
}

std::vector<ProbedLocation> FindProbedLocations(const std::vector<std::wstring>& given) {
  std::vector<ProbedLocation> list;
  list.reserve(7 + given.size());
  list.push_back(Located("system-root", L"SystemRoot", ReadLocationPath(L"SystemRoot", NativeFolder::kWindows)));
  list.push_back(
      Located("program-files", L"ProgramFiles", ReadLocationPath(L"ProgramFiles", NativeFolder::kProgramFiles)));
  std::wstring sandboxPath;
  HRESULT profileFailure = S_OK;
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath, &profileFailure);
  list.push_back(Located("app-container", L"アプリケーションフォルダ",
                         {sandboxPath, PathSource::kProfileLookup, SandboxProfileName, L"", profileFailure}));
  list.push_back(Located("temp", L"Tempフォルダ", ReadLocationPath(L"TEMP", NativeFolder::kTemp)));
  list.push_back(Located("music", L"ミュージックフォルダ", ReadMusicFolderPath()));
  const bool driveNamed = !ReadEnvironmentText(L"SystemDrive").empty();  // else the root directory
  list.push_back(Located("system-drive", L"システムドライブ直下",
                         {ReadSystemDriveRoot(), driveNamed ? PathSource::kEnvironment : PathSource::kNativeDefault,
                          driveNamed ? L"SystemDrive" : L"SystemDriveRoot"}));
  list.push_back(Located("profile", L"ユーザーフォルダ", ReadLocationPath(L"USERPROFILE", NativeFolder::kProfile)));
  for (const std::wstring& path : given) list.push_back(GivenLocation(path, "path"));
  return list;
}
