// An item's full path, read without copying it.
#pragma once

#include "platform/com_ptr.h"
#include "platform/storage.h"

/// The full path of a folder or file, held in the runtime's own string for as long as this
/// lives, for writing it out without a copy. Empty text when the item has no path or is empty.
class ItemPath {
 public:
  /// Reads the path of `item` (any storage interface), releasing the reference it was given
  /// before the constructor returns.
  template <class Item>
  explicit ItemPath(ComPtr<Item> item) {
    ComPtr<IStorageItem> storageItem;
    if (item) item.As(&storageItem);
    item.Reset();
    if (storageItem) storageItem->get_Path(&string_);
  }
  ~ItemPath() { WindowsDeleteString(string_); }
  ItemPath(const ItemPath&) = delete;
  ItemPath& operator=(const ItemPath&) = delete;

  /// The zero-terminated text, valid while this lives; never null.
  const wchar_t* c_str() const { return WindowsGetStringRawBuffer(string_, nullptr); }

 private:
  HSTRING string_ = nullptr;
};
