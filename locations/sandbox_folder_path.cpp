/*
 * Turns the fixed profile name into a SID, and that SID into the profile folder's path by way of
 * its string form. Each platform buffer is held by an owner, so the buffers are released in
 * reverse order of creation, with the SID last.
 */
#include "locations/sandbox_folder_path.h"

#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/unique_allocation.h"

SandboxSid DeriveSandboxSid() {
  PSID sid = nullptr;
  if (FAILED(DeriveAppContainerSidFromAppContainerName(SandboxProfileName, &sid))) return {};
  return SandboxSid(sid, FreeSidDeleter());
}

bool GetSandboxFolderPath(SandboxSid sid, std::wstring& path, HRESULT* failure) {
  bool found = false;
  HRESULT why = S_OK;
  PWSTR sidText = nullptr;
  if (ConvertSidToStringSidW(sid.get(), &sidText)) {
    const LocalAllocation<> sidTextOwner(sidText);
    PWSTR folderPath = nullptr;
    why = GetAppContainerFolderPath(sidTextOwner.get(), &folderPath);
    if (SUCCEEDED(why)) {
      const CoTaskAllocation<> folderPathOwner(folderPath);
      path.assign(folderPathOwner.get());
      found = true;
    }  // the folder path is freed here, then the SID text
  } else {
    why = HRESULT_FROM_WIN32(GetLastError());
  }
  // A failure that left no negative code still reports one: a failed conversion with last error 0
  // gives HRESULT_FROM_WIN32(0) = 0, so E_FAIL is used.
  if (failure) *failure = found ? S_OK : (FAILED(why) ? why : E_FAIL);
  sid.reset();  // the SID goes last
  return found;
}
