// What this process can do with a location's object: read, list and write, each really tried.
#pragma once

#include <optional>
#include <string>

#include "platform/storage_access.h"

/// One location's object as the storage services found it by trying: what it is, where it
/// really is, where access stops when it is not reached, and its three rights.
struct ItemAccess {
  StorageItemKind kind = StorageItemKind::kUnreached;
  std::optional<std::wstring> resolved;  ///< none when not reached or not nameable
  std::optional<std::wstring> stopsAt;   ///< none when every segment of the path opened
  HRESULT stopError = S_OK;
  STORAGE_ACCESS_TRIAL read{AccessAnswer::kUnknown, S_OK, nullptr};
  STORAGE_ACCESS_TRIAL list{AccessAnswer::kUnknown, S_OK, nullptr};
  STORAGE_ACCESS_TRIAL write{AccessAnswer::kUnknown, S_OK, nullptr};
};

/// Tries the object at `lookupPath` (the text its folder lookup read) for reading and writing.
/// Its list right is left for SetListRight, since the listing itself is the try. With an empty
/// `lookupPath` nothing is tried: each right is unknown, with `why` as its error when the path was
/// refused, or S_OK when no path was found.
ItemAccess TryItemAccess(const std::wstring& lookupPath, HRESULT why);

/// Sets the list right of `access` from what listing it answered: for a directory, `listing`, the
/// result of its listing, or of its lookup when it was not obtained; for an object not reached,
/// the answer its open gave; any other kind is not listed.
void SetListRight(ItemAccess& access, HRESULT listing);
