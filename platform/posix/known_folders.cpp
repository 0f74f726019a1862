#include "platform/known_folders.h"

#include <cwchar>
#include <optional>
#include <string>

#include "platform/security.h"
#include "platform/posix/found_paths.h"
#include "platform/posix/host_home.h"
#include "platform/posix/host_text.h"
#include "platform/posix/music_folder.h"
#include "platform/posix/platform_allocations.h"

namespace {

using platform_posix::AllocateFor;
using platform_posix::Deallocator;

HRESULT HandOut(const std::wstring& text, PWSTR* path) {
  auto* block = static_cast<wchar_t*>(AllocateFor(Deallocator::CoTaskMemFree, (text.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(block, text.c_str(), text.size() + 1);
  *path = block;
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
    if (!(flags & KF_FLAG_DEFAULT_PATH)) return HandOutFound(platform_posix::MusicFolderPath(), path);
    const std::optional<std::string> home = platform_posix::HomeDirectory();
    return HandOutFound(home ? std::optional<std::string>(*home + "/Music") : std::nullopt, path);
  }
  return E_INVALIDARG;
}
