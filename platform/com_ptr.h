// The counted reference in which the program holds every interface pointer.
#pragma once

#include <utility>

#include "platform/base_types.h"
#include "platform/invariant.h"

/// Holds at most one reference to an interface. Copying adds a reference, destruction releases
/// one, moving leaves the source empty. Not thread-safe for concurrent use of one instance.
template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  /// Takes a new reference to `p` (which the caller keeps).
  explicit ComPtr(T* p) noexcept : ptr_(p) { AddRefHeld(); }
  ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { AddRefHeld(); }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  T* Get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  /// The slot itself, for a call that fills it. The holder must be empty: a reference it held
  /// would be overwritten and never released.
  T** GetAddressOf() noexcept {
    CHECK_INVARIANT(ptr_ == nullptr);
    return &ptr_;
  }
  /// Releases the held reference, if any.
  void Reset() noexcept {
    if (T* p = std::exchange(ptr_, nullptr)) p->Release();
  }
  /// Takes over a reference the caller owns, without adding one.
  void Attach(T* p) noexcept {
    Reset();
    ptr_ = p;
  }
  /// Gives up the held reference to the caller, leaving this empty.
  T* Detach() noexcept { return std::exchange(ptr_, nullptr); }
  void Swap(ComPtr& other) noexcept { std::swap(ptr_, other.ptr_); }

  /// Asks the held object for interface `U`; `out` is emptied first.
  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    out->Reset();
    if (!ptr_) return E_POINTER;
    return ptr_->QueryInterface(U::iid, reinterpret_cast<void**>(out->GetAddressOf()));
  }

 private:
  void AddRefHeld() noexcept {
    if (ptr_) ptr_->AddRef();
  }
  T* ptr_ = nullptr;
};
