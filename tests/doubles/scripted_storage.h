// Doubles of the storage classes whose timing and outcome a test chooses. They are registered
// with the runtime in place of the layer's own classes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "platform/com_ptr.h"
#include "platform/implements.h"
#include "platform/posix/runtime/class_registration.h"
#include "platform/runtime_core.h"
#include "platform/storage.h"
#include "tests/doubles/scripted_folder.h"

/// A folder lookup whose end the test scripts.
class ScriptedLookup final : public Implements<IAsyncOperation<IStorageFolder*>> {
 public:
  enum class Timing {
    FinishedBeforeRegistration,  // the handler runs on the registering thread
    FinishesLaterOnItsOwnThread,
  };
  ScriptedLookup(Timing timing, AsyncStatus status, ComPtr<IStorageFolder> folder, bool keepHandler = false)
      : timing_(timing), status_(status), folder_(std::move(folder)), keep_handler_(keepHandler) {}
  ~ScriptedLookup() override;

  HRESULT put_Completed(IAsyncOperationCompletedHandler<IStorageFolder*>* handler) override;
  HRESULT get_Status(AsyncStatus* status) override;
  HRESULT get_ErrorCode(HRESULT* code) override;
  HRESULT GetResults(IStorageFolder** results) override;

  /// Waits for the finishing thread, if any.
  void Join();
  /// Releases a handler kept after its invocation (keepHandler), as a runtime may do late.
  void DropHandler();

  std::atomic<int> get_results_calls{0};
  std::thread::id invoked_on;
  /// A failure: put_Completed refuses the handler, and the lookup never finishes.
  HRESULT registration = S_OK;

 private:
  void Finish();
  Timing timing_;
  AsyncStatus status_;
  ComPtr<IStorageFolder> folder_;
  bool keep_handler_;
  ComPtr<IAsyncOperationCompletedHandler<IStorageFolder*>> handler_;
  std::thread finisher_;
};

/// Registers itself as the StorageFolder and KnownFolders classes for its lifetime. Each lookup
/// hands out `nextLookup`; the Music library is `music` (a failure when empty).
class ScriptedStorageClasses {
 public:
  ScriptedStorageClasses();
  ~ScriptedStorageClasses();

  static inline ComPtr<ScriptedLookup> nextLookup;
  static inline ComPtr<IStorageFolder> music;
  static inline std::atomic<int> factories_made{0};
  static inline std::atomic<int> lookups_started{0};

 private:
  RO_REGISTRATION_COOKIE cookie_ = 0;
};
