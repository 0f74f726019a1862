#include "locations/sandbox_folder_path.h"

#include "platform/kernel.h"
#include "platform/security.h"

namespace {

// Deleters for the three kinds of platform allocation; each ignores null.
void ReleaseSid(void* p) {
  if (p) FreeSid(p);
}
void ReleaseLocal(void* p) {
  if (p) LocalFree(p);
}
void ReleaseTaskMemory(void* p) {
  if (p) CoTaskMemFree(p);
}

using Deleter = void (*)(void*);

}  // namespace

SandboxSid DeriveSandboxSid() {
  PSID sid = nullptr;
  if (FAILED(DeriveAppContainerSidFromAppContainerName(SandboxProfileName, &sid))) return {};
  return SandboxSid(sid, static_cast<Deleter>(ReleaseSid));
}

bool GetSandboxFolderPath(SandboxSid sid, std::wstring& path, HRESULT* failure) {
  bool found = false;
  HRESULT why = S_OK;
  PWSTR sidText = nullptr;
  if (ConvertSidToStringSidW(sid.get(), &sidText)) {
    const boost::shared_ptr<wchar_t> sidTextOwner(sidText, static_cast<Deleter>(ReleaseLocal));
    PWSTR folderPath = nullptr;
    why = GetAppContainerFolderPath(sidTextOwner.get(), &folderPath);
    if (SUCCEEDED(why)) {
      const boost::shared_ptr<wchar_t> folderPathOwner(folderPath, static_cast<Deleter>(ReleaseTaskMemory));
      path.assign(folderPathOwner.get());
      found = true;
    }  // the folder path is freed here, then the SID text
  } else {
    why = HRESULT_FROM_WIN32(GetLastError());
  }
  if (failure) *failure = found ? S_OK : (FAILED(why) ? why : E_FAIL);
  sid.reset();  // the SID goes last
  return found;
}
