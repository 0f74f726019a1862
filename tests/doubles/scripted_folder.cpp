/*
 * Implements the scripted folder and file. Each listing request builds a new operation from a copy
 * of its script. That operation may fail to start, refuse the handler, invoke it during
 * registration, or invoke it from a thread of its own after a short sleep. A completed operation's
 * results are a view that makes a new fake item on every GetAt and fails for refused entries.
 */
#include "tests/doubles/scripted_folder.h"

#include <chrono>
#include <type_traits>

namespace {

HRESULT MakePath(const std::wstring& text, HSTRING* path) {
  return WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), path);
}

// The view of a completed listing: one new item per GetAt, except for refused entries.
template <class Item>
class ScriptedView final : public Implements<IVectorView<Item*>> {
 public:
  explicit ScriptedView(std::vector<ScriptedEntry> entries) : entries_(std::move(entries)) {}

  HRESULT get_Size(UINT32* size) override {
    *size = static_cast<UINT32>(entries_.size());
    return S_OK;
  }
  HRESULT GetAt(UINT32 index, Item** item) override {
    // The bounds check comes first, so an out-of-range index gives E_BOUNDS even when entries are
    // refused.
    if (index >= entries_.size()) return E_BOUNDS;
    if (entries_[index].refused) return E_FAIL;
    if constexpr (std::is_same_v<Item, IStorageFolder>) {
      *item = new FakeFolder(entries_[index].path);
    } else {
      *item = new FakeFile(entries_[index].path);
    }
    return S_OK;
  }

 private:
  std::vector<ScriptedEntry> entries_;
};

// A listing operation that ends as scripted, at registration or later on a thread of its own.
template <class Item>
class ScriptedListingOperation final : public Implements<IAsyncOperation<IVectorView<Item*>*>> {
 public:
  using Handler = IAsyncOperationCompletedHandler<IVectorView<Item*>*>;

  explicit ScriptedListingOperation(ScriptedListing script) : script_(std::move(script)) {}
  ~ScriptedListingOperation() override {
    // No finishing thread was started: the handler ran during registration, or registration
    // failed.
    if (!finisher_.joinable()) return;
    if (finisher_.get_id() == std::this_thread::get_id()) {
      // The finishing thread's Release can drop the last reference, running this destructor on
      // that same thread, which cannot join itself.
      finisher_.detach();  // the finishing thread dropped the last reference; it ends right after
    } else {
      finisher_.join();
    }
  }

  HRESULT put_Completed(Handler* handler) override {
    if (FAILED(script_.registration)) return script_.registration;
    // The handler stays referenced for as long as the finishing thread's copy of `held` lives.
    ComPtr<Handler> held(handler);
    if (!script_.completes_later) {
      held->Invoke(this, script_.status);
      return S_OK;
    }
    // Keeps the operation alive until the handler has run, even when the caller drops it first;
    // the thread's Release balances it.
    this->AddRef();  // the finishing thread holds the operation
    finisher_ = std::thread([this, held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      held->Invoke(this, script_.status);
      this->Release();
    });
    return S_OK;
  }
  HRESULT get_Status(AsyncStatus* status) override {
    *status = script_.status;
    return S_OK;
  }
  HRESULT get_ErrorCode(HRESULT* code) override {
    *code = script_.status == AsyncStatus::Error ? script_.error : S_OK;
    return S_OK;
  }
  HRESULT GetResults(IVectorView<Item*>** results) override {
    if (script_.status != AsyncStatus::Completed) return E_ILLEGAL_METHOD_CALL;
    *results = new ScriptedView<Item>(script_.entries);
    return S_OK;
  }

 private:
  ScriptedListing script_;
  std::thread finisher_;
};

template <class Item>
HRESULT StartListing(const ScriptedListing& script, IAsyncOperation<IVectorView<Item*>*>** operation) {
  *operation = nullptr;
  if (FAILED(script.start)) return script.start;
  *operation = new ScriptedListingOperation<Item>(script);
  return S_OK;
}

}  // namespace

HRESULT FakeFolder::get_Path(HSTRING* path) { return MakePath(path_, path); }
HRESULT FakeFolder::GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>** operation) {
  return StartListing(folders_, operation);
}
HRESULT FakeFolder::GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>** operation) {
  return StartListing(files_, operation);
}
HRESULT FakeFile::get_Path(HSTRING* path) { return MakePath(path_, path); }
