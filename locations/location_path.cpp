/*
 * Reads a location's path text: ReadLocationPath takes a non-empty environment variable first and
 * otherwise asks the platform for the known folder of the given role, while ReadMusicFolderPath
 * always asks the platform for the Music folder. FindKnownFolder copies what the platform hands
 * back into owned text and keeps its failure code. RoleName and KnownFolderId map a role to its
 * origin label and its folder identifier.
 */
#include "locations/location_path.h"

#include "locations/environment_lookup.h"
#include "platform/known_folders.h"
#include "platform/unique_allocation.h"

namespace {

// A known folder's path as the host found it, with how it was found; empty text and the
// platform's code for why when the host has none.
struct KnownFolder {
  std::wstring path;
  KNOWN_FOLDER_SOURCE source = KF_SOURCE_HOST_DEFAULT;
  std::wstring variable;
  HRESULT failure = S_OK;
};

KnownFolder FindKnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr, variable = nullptr;
  KnownFolder found;
  found.failure = GetKnownFolderPathAndSource(id, &path, &found.source, &variable);
  // Both platform buffers are freed when the function returns, even if a copy below throws
  // std::bad_alloc.
  const CoTaskAllocation<> ownedPath(path), ownedVariable(variable);
  // A failed lookup can leave either pointer null, and a std::wstring must not be assigned from
  // null.
  if (path) found.path = path;
  if (variable) found.variable = variable;
  return found;
}

const wchar_t* RoleName(NativeFolder native) {
  switch (native) {
    case NativeFolder::kWindows: return L"Windows";
    case NativeFolder::kProgramFiles: return L"ProgramFiles";
    case NativeFolder::kTemp: return L"Temp";
    case NativeFolder::kProfile: return L"Profile";
  }
  // An enumerator outside the four cases gets an empty origin.
  return L"";
}

REFKNOWNFOLDERID KnownFolderId(NativeFolder native) {
  switch (native) {
    case NativeFolder::kWindows: return FOLDERID_Windows;
    case NativeFolder::kProgramFiles: return FOLDERID_ProgramFiles;
    case NativeFolder::kTemp: return FOLDERID_Temp;
    case NativeFolder::kProfile: return FOLDERID_Profile;
  }
  return FOLDERID_Windows;
}

}  // namespace

LocationPath ReadLocationPath(const wchar_t* variable, NativeFolder native) {
  std::wstring value = ReadEnvironmentText(variable);
  // The origin is the variable's own name, and its value is kept even if it is unusable.
  if (!value.empty()) return {std::move(value), PathSource::kEnvironment, variable};
  KnownFolder found = FindKnownFolder(KnownFolderId(native));
  // The origin is the role's name, for example "Temp" for kTemp.
  return {std::move(found.path), PathSource::kNativeDefault, RoleName(native), std::move(found.variable),
          found.failure};
}

LocationPath ReadMusicFolderPath() {
  KnownFolder found = FindKnownFolder(FOLDERID_Music);
  // Any source other than the user's setting, including that of a failed lookup, is reported as
  // kNativeDefault.
  const PathSource source = found.source == KF_SOURCE_USER_SETTING ? PathSource::kUserSetting : PathSource::kNativeDefault;
  return {std::move(found.path), source, L"Music", std::move(found.variable), found.failure};
}
