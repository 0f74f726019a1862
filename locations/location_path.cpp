#include "locations/location_path.h"

#include <memory>
#include <vector>

#include "locations/environment_lookup.h"
#include "platform/kernel.h"
#include "platform/known_folders.h"
#include "platform/security.h"

namespace {

// The path of a known folder; empty when the host has none.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id, DWORD flags = KF_FLAG_DEFAULT) {
  PWSTR path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, flags, nullptr, &path))) return {};
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, &CoTaskMemFree);
  return std::wstring(path);
}

std::wstring TempFolderPath() {
  const DWORD needed = GetTempPathW(0, nullptr);
  if (needed == 0) return {};
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetTempPathW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  return std::wstring(buffer.data(), length);
}

const wchar_t* RoleName(NativeFolder native) {
  switch (native) {
    case NativeFolder::kWindows: return L"Windows";
    case NativeFolder::kProgramFiles: return L"ProgramFiles";
    case NativeFolder::kTemp: return L"Temp";
    case NativeFolder::kProfile: return L"Profile";
  }
  return L"";
}

std::wstring NativeFolderPath(NativeFolder native) {
  switch (native) {
    case NativeFolder::kWindows: return KnownFolderPath(FOLDERID_Windows);
    case NativeFolder::kProgramFiles: return KnownFolderPath(FOLDERID_ProgramFiles);
    case NativeFolder::kTemp: return TempFolderPath();
    case NativeFolder::kProfile: return KnownFolderPath(FOLDERID_Profile);
  }
  return {};
}

}  // namespace

LocationPath ReadLocationPath(const wchar_t* variable, NativeFolder native) {
  std::wstring value = ReadEnvironmentText(variable);
  if (!value.empty()) return {std::move(value), PathSource::kEnvironment, variable};
  return {NativeFolderPath(native), PathSource::kNativeDefault, RoleName(native)};
}

LocationPath ReadMusicFolderPath() {
  std::wstring path = KnownFolderPath(FOLDERID_Music);
  const bool byDefault = path == KnownFolderPath(FOLDERID_Music, KF_FLAG_DEFAULT_PATH);
  return {std::move(path), byDefault ? PathSource::kNativeDefault : PathSource::kUserSetting, L"Music"};
}
