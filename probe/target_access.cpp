/*
 * Derives a target's rights: read and write by trying its lookup, and list by actually listing its
 * folder.
 */
#include "probe/target_access.h"

#include "storage/folder_listing.h"

ItemAccess TryTargetAccess(const ProbeTarget& target) {
  return TryItemAccess(target.lookup, PathWasFound(target) ? target.failure : S_OK);
}

ItemAccess FindTargetAccess(const ProbeTarget& target) {
  ItemAccess access = TryTargetAccess(target);
  HRESULT listing = target.failure;
  if (target.folder) {
    const auto discard = [](const wchar_t*) {};
    listing = ListSubfolders(target.folder, discard);
    // Files are listed only when the subfolders listing succeeded, so the first failure is the one
    // that stands.
    if (SUCCEEDED(listing)) listing = ListFiles(target.folder, discard);
  }
  SetListRight(access, listing);
  return access;
}
