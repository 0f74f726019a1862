#include "script/well_known_locations.h"

#include <cerrno>

#include "locations/environment_lookup.h"
#include "locations/location_labels.h"
#include "locations/location_path.h"
#include "locations/sandbox_folder_path.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/unique_allocation.h"

namespace {

// The host bytes of `text`, each unit carrying a host byte going back to that byte; none for text
// no host name can carry.
std::optional<std::string> BytesOf(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  // The converter writes a unit no host byte stands for as "?": such bytes would not come back
  // as the same text.
  std::wstring back(bytes.size(), L'\0');
  back.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, back.data(), size)));
  if (back != text) return std::nullopt;
  return bytes;
}

// Texts the layer found, which came from host bytes, go back to them whole.
std::string Bytes(const std::wstring& text) { return BytesOf(text).value_or(std::string()); }

LocationSource SourceOf(const LocationPath& path) {
  LocationSource source{LocationSource::Kind::kCommandLine, Bytes(path.origin), Bytes(path.hostVariable)};
  switch (path.source) {
    case PathSource::kEnvironment: source.kind = LocationSource::Kind::kEnvironment; break;
    case PathSource::kNativeDefault: source.kind = LocationSource::Kind::kNativeDefault; break;
    case PathSource::kProfileLookup: source.kind = LocationSource::Kind::kProfileLookup; break;
    case PathSource::kUserSetting: source.kind = LocationSource::Kind::kUserSetting; break;
    case PathSource::kCommandLine: break;
  }
  return source;
}

// `location` with no host bytes, for the reason `failure` (an unspecified failure for none).
ProbedLocation Unopened(ProbedLocation location, HRESULT failure) {
  if (!FAILED(failure)) failure = E_FAIL;
  location.code = static_cast<std::uint32_t>(failure);
  location.error = HostErrorFromHresult(failure);
  return location;
}

// A location whose path text is looked up as the folder lookup reads it. A path its source could
// not give is not looked up: its source's reason stands.
ProbedLocation Located(std::string_view id, const wchar_t* label, const LocationPath& path) {
  ProbedLocation location{id, Bytes(label), SourceOf(path), std::nullopt, {}, std::nullopt, 0, std::nullopt};
  if (!path.text.empty()) location.path = Bytes(path.text);
  if (path.text.empty() && FAILED(path.failure)) return Unopened(std::move(location), path.failure);
  PWSTR normalised = nullptr;
  if (FAILED(PathAllocCanonicalize(path.text.c_str(), 0, &normalised))) {
    return Unopened(std::move(location), E_INVALIDARG);
  }
  const LocalAllocation<> owned(normalised);
  location.host = BytesOf(normalised);
  if (!location.host) return Unopened(std::move(location), E_INVALIDARG);
  location.normalised = *location.host;
  return location;
}

}  // namespace

std::vector<ProbedLocation> FindWellKnownLocations() {
  std::vector<ProbedLocation> list;
  list.reserve(7);
  list.push_back(Located("system-root", SystemRootLabel, ReadLocationPath(L"SystemRoot", NativeFolder::kWindows)));
  list.push_back(
      Located("program-files", ProgramFilesLabel, ReadLocationPath(L"ProgramFiles", NativeFolder::kProgramFiles)));
  std::wstring sandboxPath;
  HRESULT profileFailure = S_OK;
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath, &profileFailure);
  list.push_back(Located("app-container", AppContainerLabel,
                         {sandboxPath, PathSource::kProfileLookup, SandboxProfileName, L"", profileFailure}));
  list.push_back(Located("temp", TempLabel, ReadLocationPath(L"TEMP", NativeFolder::kTemp)));
  list.push_back(Located("music", MusicLabel, ReadMusicFolderPath()));
  const bool driveNamed = !ReadEnvironmentText(L"SystemDrive").empty();  // else the root directory
  list.push_back(Located("system-drive", SystemDriveLabel,
                         {ReadSystemDriveRoot(), driveNamed ? PathSource::kEnvironment : PathSource::kNativeDefault,
                          driveNamed ? L"SystemDrive" : L"SystemDriveRoot"}));
  list.push_back(Located("profile", ProfileLabel, ReadLocationPath(L"USERPROFILE", NativeFolder::kProfile)));
  return list;
}

std::string HomeFolder() { return Bytes(ReadEnvironmentText(L"HOME")); }

std::vector<std::wstring> DialoguePaths(const std::vector<std::string>& paths) {
  std::vector<std::wstring> texts;
  texts.reserve(paths.size());
  for (const std::string& path : paths) {
    std::wstring text(path.size(), L'\0');
    const int length = static_cast<int>(path.size());
    text.resize(static_cast<std::size_t>(
        length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, path.data(), length, text.data(), length)));
    texts.push_back(std::move(text));
  }
  return texts;
}
