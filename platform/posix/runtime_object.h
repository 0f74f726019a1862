// The base of every object the layer hands out: identity over a fixed set of interfaces, an
// atomic reference count, and membership in the live-object count.
#pragma once

#include <atomic>
#include <tuple>

#include "platform/base_types.h"
#include "platform/posix/live_object.h"

namespace platform_posix {

/// Implements IUnknown for a class deriving from `Interfaces...` (each derived from IUnknown).
/// The count starts at 1: `new` hands the creator the first reference.
template <class... Interfaces>
class RuntimeObject : public Interfaces... {
 public:
  RuntimeObject(const RuntimeObject&) = delete;
  RuntimeObject& operator=(const RuntimeObject&) = delete;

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
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RuntimeObject() = default;
  virtual ~RuntimeObject() = default;

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<ULONG> refs_{1};
  LiveObject live_;
};

}  // namespace platform_posix
