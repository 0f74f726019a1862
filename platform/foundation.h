// Foundation types of the storage services: asynchronous operations and read-only vectors.
#pragma once

#include <type_traits>

#include "platform/base_types.h"

/// How an asynchronous operation ended (Started while it runs).
enum class AsyncStatus : int { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

template <class TResult>
struct IAsyncOperation;

/// Receives the end of an IAsyncOperation<TResult>.
template <class TResult>
struct IAsyncOperationCompletedHandler : IUnknown {
  static constexpr IID iid = CombineInterfaceIds(
      {0xfcdcf02c, 0xe5d8, 0x4478, {0x91, 0x5a, 0x4d, 0x90, 0xb7, 0x4b, 0x83, 0xa5}},
      std::remove_pointer_t<TResult>::iid);
  /// Called exactly once, after the operation has finished, with its final status.
  virtual HRESULT Invoke(IAsyncOperation<TResult>* operation, AsyncStatus status) = 0;
};

/// An operation whose work runs on a thread of the layer and yields one TResult (an interface
/// pointer type).
template <class TResult>
struct IAsyncOperation : IUnknown {
  static constexpr IID iid = CombineInterfaceIds(
      {0x9fc2b0bb, 0xe446, 0x44e2, {0xaa, 0x61, 0x9c, 0xab, 0x8f, 0x63, 0x6a, 0xf2}},
      std::remove_pointer_t<TResult>::iid);
  /// Registers the one handler. The layer holds its own reference until Invoke has returned.
  /// Invoke runs on the layer's thread when the work finishes, or on the calling thread before
  /// this returns when it has already finished. E_ILLEGAL_DELEGATE_ASSIGNMENT for a second
  /// registration, E_POINTER for null.
  virtual HRESULT put_Completed(IAsyncOperationCompletedHandler<TResult>* handler) = 0;
  /// The status so far.
  virtual HRESULT get_Status(AsyncStatus* status) = 0;
  /// The error code of an operation that ended in Error (S_OK otherwise).
  virtual HRESULT get_ErrorCode(HRESULT* code) = 0;
  /// The result, with one reference for the caller, when the status is Completed; otherwise
  /// E_ILLEGAL_METHOD_CALL and `*results` untouched.
  virtual HRESULT GetResults(TResult* results) = 0;
};

/// A read-only vector of interface pointers.
template <class T>
struct IVectorView : IUnknown {
  static constexpr IID iid = CombineInterfaceIds(
      {0xbbe1fa4c, 0xb0e3, 0x4583, {0xba, 0xef, 0x1f, 0x1b, 0x2e, 0x48, 0x3e, 0x56}},
      std::remove_pointer_t<T>::iid);
  /// The number of items.
  virtual HRESULT get_Size(UINT32* size) = 0;
  /// Item `index` with one reference for the caller; E_BOUNDS past the end (`*item` untouched).
  virtual HRESULT GetAt(UINT32 index, T* item) = 0;
};
