// A fake folder whose listings a test scripts entry by entry: what each listing holds, which
// entry the view refuses, whether the listing starts, how it ends, whether its handler is taken,
// and whether it completes at once or later on a thread of its own.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/implements.h"
#include "platform/storage.h"

/// One entry of a scripted listing.
struct ScriptedEntry {
  std::wstring path;     // what the item's get_Path gives (empty: an item with an empty path)
  bool refused = false;  // GetAt fails for this index and gives no item
};

/// How one listing of a scripted folder goes.
struct ScriptedListing {
  std::vector<ScriptedEntry> entries;
  HRESULT start = S_OK;                          // a failure: the listing does not start at all
  AsyncStatus status = AsyncStatus::Completed;   // how the started listing ends
  HRESULT error = E_FAIL;                        // its error code, when it ends in Error
  HRESULT registration = S_OK;                   // a failure: put_Completed refuses the handler
  bool completes_later = false;                  // on a thread of its own, after registration
};

/// A folder with a fixed path (possibly empty) and two scripted listings, answered anew each
/// time they are asked for. Not counted among the layer's live objects.
class FakeFolder final : public Implements<IStorageFolder, IStorageItem> {
 public:
  explicit FakeFolder(std::wstring path, ScriptedListing folders = {}, ScriptedListing files = {})
      : path_(std::move(path)), folders_(std::move(folders)), files_(std::move(files)) {}

  HRESULT get_Path(HSTRING* path) override;
  HRESULT GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>** operation) override;
  HRESULT GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>** operation) override;

 private:
  std::wstring path_;
  ScriptedListing folders_;
  ScriptedListing files_;
};

/// A file with a fixed path.
class FakeFile final : public Implements<IStorageFile, IStorageItem> {
 public:
  explicit FakeFile(std::wstring path) : path_(std::move(path)) {}
  HRESULT get_Path(HSTRING* path) override;

 private:
  std::wstring path_;
};
