/*
 * Answers SHGetKnownFolderPath for four folders: two fixed host paths, and the home and Music
 * folders looked up on the host. Every answer is wide text to be freed with CoTaskMemFree; host
 * paths are decoded first and the decoded text is passed to RememberFoundPath.
 */
#include "platform/known_folders.h"

#include <optional>
#include <string>

#include "platform/security.h"
#include "platform/posix/found_paths.h"
#include "platform/posix/host_home.h"
#include "platform/posix/host_text.h"
#include "platform/posix/music_folder.h"
#include "platform/posix/platform_allocations.h"

namespace {

HRESULT HandOut(std::wstring_view text, PWSTR* path) {
  *path = platform_posix::CopyTextFor(platform_posix::Deallocator::CoTaskMemFree, text);
  return S_OK;
}

// A path the host gave: handed out as text, and remembered so that it comes back byte for byte.
HRESULT HandOutFound(const std::optional<std::string>& host, PWSTR* path) {
  if (!host) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  std::wstring text = platform_posix::WideFromHostBytes(*host);
  HandOut(text, path);
  platform_posix::RememberFoundPath(std::move(text));
  return S_OK;
}

}  // namespace

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, void*, PWSTR* path) {
  if (!path) return E_POINTER;
  *path = nullptr;
  if (id == FOLDERID_Windows) return HandOut(L"/usr", path);
  if (id == FOLDERID_ProgramFiles) return HandOut(L"/opt", path);
  if (id == FOLDERID_Profile) return HandOutFound(platform_posix::HomeDirectory(), path);
  if (id == FOLDERID_Music) {
    // Without KF_FLAG_DEFAULT_PATH the user's XDG_MUSIC_DIR counts; with it, <home>/Music is given
    // whatever user-dirs.dirs says.
    if (!(flags & KF_FLAG_DEFAULT_PATH)) return HandOutFound(platform_posix::MusicFolderPath(), path);
    return HandOutFound(platform_posix::DefaultMusicFolderPath(), path);
  }
  return E_INVALIDARG;
}
