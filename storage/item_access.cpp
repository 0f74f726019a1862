/*
 * Turns the storage services' trial of a path into an ItemAccess and copies its texts before the
 * service's record is freed. The list right is filled separately by SetListRight once a listing
 * has been tried.
 */
#include "storage/item_access.h"

#include <memory>

namespace {

constexpr wchar_t kNotAFolder[] = L"not tried: only a folder has entries to list";
constexpr wchar_t kNoPath[] = L"not tried: no path was found";

// A null text becomes no value rather than an empty string, so "absent" and "empty" stay distinct.
std::optional<std::wstring> Copied(PCWSTR text) {
  if (!text) return std::nullopt;
  return std::wstring(text);
}

}  // namespace

ItemAccess TryItemAccess(const std::wstring& lookupPath, HRESULT why) {
  ItemAccess access;
  if (lookupPath.empty()) {
    // With nothing tried, the explanatory text is given only when `why` did not fail.
    access.read = access.list = access.write = {AccessAnswer::kUnknown, why, FAILED(why) ? nullptr : kNoPath};
    return access;
  }
  STORAGE_ITEM_ACCESS found{};
  TryStorageItemAccess(lookupPath.c_str(), &found);
  // The deleter frees `found` on return, after Copied has taken its copies of the record's texts.
  const std::unique_ptr<STORAGE_ITEM_ACCESS, void (*)(STORAGE_ITEM_ACCESS*)> release(&found, FreeStorageItemAccess);
  access.kind = found.kind;
  access.resolved = Copied(found.resolved);
  access.stopsAt = Copied(found.stopsAt);
  access.stopError = found.stopError;
  access.read = found.read;
  access.list = found.read;  // not reached: the open every right starts with answered all three
  access.write = found.write;
  return access;
}

void SetListRight(ItemAccess& access, HRESULT listing) {
  switch (access.kind) {
    // An unreached object keeps the list answer its trial already set.
    case StorageItemKind::kUnreached: return;
    case StorageItemKind::kDirectory: access.list = AccessTrialFromResult(listing); return;
    default: access.list = {AccessAnswer::kUnknown, S_OK, kNotAFolder}; return;
  }
}
