// The one base for objects that implement interfaces: the program's completion handlers, the
// layer's own objects and the tests' doubles.
#pragma once

#include <atomic>
#include <tuple>

#include "platform/base_types.h"
#include "platform/invariant.h"

/// Implements IUnknown for a class deriving from `Interfaces...` (each derived from IUnknown):
/// QueryInterface answers IUnknown and exactly those interfaces; the reference count is atomic,
/// starts at 1 (`new` hands the maker the first reference), and the object deletes itself when
/// it reaches zero. Safe to use from any thread.
template <class... Interfaces>
class Implements : public Interfaces... {
 public:
  Implements(const Implements&) = delete;
  Implements& operator=(const Implements&) = delete;

  HRESULT QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (id == IUnknown::iid) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((id == Interfaces::iid && !*out ? void(*out = static_cast<Interfaces*>(this)) : void()), ...);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG before = refs_.fetch_sub(1, std::memory_order_acq_rel);
    CHECK_INVARIANT(before > 0);  // a release without a reference frees the object twice
    if (before == 1) delete this;
    return before - 1;
  }

 protected:
  Implements() = default;
  virtual ~Implements() = default;

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<ULONG> refs_{1};
};
