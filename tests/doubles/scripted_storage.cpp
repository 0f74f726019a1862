/*
 * Stands in for the runtime's StorageFolder and KnownFolders classes. Constructing
 * ScriptedStorageClasses registers GetScriptedFactory for both class ids. The factory's
 * GetFolderFromPathAsync then hands out the shared static nextLookup, and get_MusicLibrary hands
 * out music, each counting its use. A ScriptedLookup finishes only once a handler is registered
 * through put_Completed. It finishes either at once on the registering thread or 20 ms later on a
 * thread of its own. GetResults yields the folder only for a Completed status.
 */
#include "tests/doubles/scripted_storage.h"

#include <chrono>
#include <cwchar>

ScriptedLookup::~ScriptedLookup() { Join(); }

HRESULT ScriptedLookup::put_Completed(IAsyncOperationCompletedHandler<IStorageFolder*>* handler) {
  // A refused registration stores no handler, so the lookup never finishes.
  if (FAILED(registration)) return registration;
  handler_ = ComPtr<IAsyncOperationCompletedHandler<IStorageFolder*>>(handler);
  if (timing_ == Timing::FinishedBeforeRegistration) {
    Finish();
  } else {
    // This keeps the lookup alive until Finish returns, even if every caller has released it. The
    // Release after Finish may then be the last one and run the destructor on the finishing
    // thread.
    AddRef();  // the finishing thread holds the operation
    finisher_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Finish();
      Release();
    });
  }
  return S_OK;
}

void ScriptedLookup::Finish() {
  invoked_on = std::this_thread::get_id();
  handler_->Invoke(this, status_);
  // With keepHandler, the handler stays referenced after its invocation until DropHandler.
  if (!keep_handler_) handler_.Reset();
}

void ScriptedLookup::Join() {
  if (!finisher_.joinable()) return;
  // Here the destructor runs on the finishing thread itself, and joining its own thread would
  // throw, so it is detached instead.
  if (finisher_.get_id() == std::this_thread::get_id()) {
    finisher_.detach();  // the finishing thread dropped the last reference; it ends right after
  } else {
    finisher_.join();
  }
}

void ScriptedLookup::DropHandler() { handler_.Reset(); }

HRESULT ScriptedLookup::get_Status(AsyncStatus* status) {
  *status = status_;
  return S_OK;
}

HRESULT ScriptedLookup::get_ErrorCode(HRESULT* code) {
  *code = status_ == AsyncStatus::Error ? E_FAIL : S_OK;
  return S_OK;
}

HRESULT ScriptedLookup::GetResults(IStorageFolder** results) {
  get_results_calls.fetch_add(1);
  if (status_ != AsyncStatus::Completed) return E_ILLEGAL_METHOD_CALL;
  *results = ComPtr<IStorageFolder>(folder_).Detach();
  return S_OK;
}

namespace {

class ScriptedFactory final
    : public Implements<IActivationFactory, IStorageFolderStatics, IKnownFoldersStatics> {
 public:
  HRESULT ActivateInstance(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetFolderFromPathAsync(HSTRING, IAsyncOperation<IStorageFolder*>** operation) override {
    ScriptedStorageClasses::lookups_started.fetch_add(1);
    *operation = ComPtr<ScriptedLookup>(ScriptedStorageClasses::nextLookup).Detach();
    // An empty nextLookup hands out a null operation with E_FAIL.
    return *operation ? S_OK : E_FAIL;
  }
  HRESULT get_MusicLibrary(IStorageFolder** folder) override {
    *folder = ComPtr<IStorageFolder>(ScriptedStorageClasses::music).Detach();
    return *folder ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
};

HRESULT GetScriptedFactory(HSTRING, IActivationFactory** factory) {
  ScriptedStorageClasses::factories_made.fetch_add(1);
  *factory = new ScriptedFactory();
  return S_OK;
}

}  // namespace

ScriptedStorageClasses::ScriptedStorageClasses() {
  HSTRING_HEADER headers[2];
  HSTRING ids[2];
  WindowsCreateStringReference(RuntimeClass_StorageFolder, 29, &headers[0], &ids[0]);
  WindowsCreateStringReference(RuntimeClass_KnownFolders, 28, &headers[1], &ids[1]);
  PFNGETACTIVATIONFACTORY callbacks[2] = {GetScriptedFactory, GetScriptedFactory};
  RoRegisterActivationFactories(ids, callbacks, 2, &cookie_);
  // The counters reset at each registration, so a test counts only its own factories and lookups.
  factories_made = 0;
  lookups_started = 0;
}

ScriptedStorageClasses::~ScriptedStorageClasses() {
  RoRevokeActivationFactories(cookie_);
  // Clearing the statics keeps one test's lookup and folder from reaching the next.
  nextLookup.Reset();
  music.Reset();
}
