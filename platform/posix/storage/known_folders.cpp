/*
 * Gives a host path for five known folder ids: fixed paths for the Windows and program folders,
 * TMPDIR or /tmp, the home directory, or the Music folder. Each result reports its source and the
 * variable that supplied it.
 */
#include "platform/known_folders.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/common/found_paths.h"
#include "platform/posix/common/host_home.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/storage/known_folders_music.h"
#include "platform/posix/common/platform_allocations.h"

namespace {

using platform_posix::CopyTextFor;
using platform_posix::Deallocator;

// What the host gave for a role: its path, how it was found, and the variable it came from.
struct Found {
  std::optional<std::string> path;
  KNOWN_FOLDER_SOURCE source = KF_SOURCE_HOST_DEFAULT;
  const wchar_t* variable = nullptr;
};

// A variable's value when it is set and not empty.
const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] != '\0' ? value : nullptr;
}

// Reached only for ids that IsKnown accepts, so the final branch serves only the Music id.
Found FindOnHost(REFKNOWNFOLDERID id) {
  if (id == FOLDERID_Windows) return {"/usr"};
  if (id == FOLDERID_ProgramFiles) return {"/opt"};
  if (id == FOLDERID_Temp) {
    // An empty TMPDIR counts as unset, giving "/tmp" from the host default.
    if (const char* tmpdir = NonEmptyVariable("TMPDIR")) return {tmpdir, KF_SOURCE_ENVIRONMENT, L"TMPDIR"};
    return {"/tmp"};
  }
  if (id == FOLDERID_Profile) {
    // The source is environment only when HOME is set and non-empty. The path itself is whatever
    // HomeDirectory returns.
    const bool fromVariable = NonEmptyVariable("HOME") != nullptr;
    return {platform_posix::HomeDirectory(), fromVariable ? KF_SOURCE_ENVIRONMENT : KF_SOURCE_HOST_DEFAULT,
            fromVariable ? L"HOME" : nullptr};
  }
  bool setByUser = false;
  std::optional<std::string> music = platform_posix::MusicFolderPath(&setByUser);
  return {std::move(music), setByUser ? KF_SOURCE_USER_SETTING : KF_SOURCE_HOST_DEFAULT};
}

bool IsKnown(REFKNOWNFOLDERID id) {
  for (const KNOWNFOLDERID& known :
       {FOLDERID_Windows, FOLDERID_ProgramFiles, FOLDERID_Temp, FOLDERID_Profile, FOLDERID_Music}) {
    if (id == known) return true;
  }
  return false;
}

}  // namespace

HRESULT GetKnownFolderPathAndSource(REFKNOWNFOLDERID id, PWSTR* path, KNOWN_FOLDER_SOURCE* source,
                                    PWSTR* variable) {
  // Outputs are reset before any id check, so every failure after the null checks leaves nulls and
  // the host default.
  if (!path || !source || !variable) return E_POINTER;
  *path = *variable = nullptr;
  *source = KF_SOURCE_HOST_DEFAULT;
  // FindOnHost has no case for unknown ids, so they must be refused here first.
  if (!IsKnown(id)) return E_INVALIDARG;
  const Found found = FindOnHost(id);
  // Reached when there is no path, for example Music with no home and no usable user-dirs file, or
  // Profile without a home.
  if (!found.path) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  // Handed out as text and remembered, so that a lookup of this text reaches these very bytes.
  std::wstring text = platform_posix::WideFromHostBytes(*found.path);
  *path = CopyTextFor(Deallocator::CoTaskMemFree, text);
  // Only the TMPDIR and HOME results carry a variable name. The caller frees it with
  // CoTaskMemFree, as it does the path.
  if (found.variable) *variable = CopyTextFor(Deallocator::CoTaskMemFree, found.variable);
  *source = found.source;
  platform_posix::RememberFoundPath(std::move(text));
  return S_OK;
}
