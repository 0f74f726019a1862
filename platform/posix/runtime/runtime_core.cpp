#include "platform/runtime_core.h"

#include <sys/resource.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/posix/runtime/builtin_classes.h"
#include "platform/posix/runtime/class_registration.h"
#include "platform/posix/common/worker.h"

namespace {

struct Registration {
  RO_REGISTRATION_COOKIE cookie;
  std::wstring class_name;
  PFNGETACTIVATIONFACTORY callback;
};

struct BuiltinClass {
  std::wstring_view class_name;
  PFNGETACTIVATIONFACTORY factory;
};

struct RuntimeState {
  std::mutex mutex;
  unsigned initialisations = 0;
  std::vector<Registration> registrations;  // newest last; searched newest first
  RO_REGISTRATION_COOKIE next_cookie = 1;
  std::vector<BuiltinClass> builtins;       // the layer's own classes, newest last
};

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

std::wstring_view TextOf(HSTRING string) {
  UINT32 length = 0;
  PCWSTR text = WindowsGetStringRawBuffer(string, &length);
  return {text, length};
}

PFNGETACTIVATIONFACTORY FindFactory(std::wstring_view name) {
  RuntimeState& state = State();
  std::lock_guard lock(state.mutex);
  for (auto it = state.registrations.rbegin(); it != state.registrations.rend(); ++it) {
    if (it->class_name == name) return it->callback;
  }
  for (auto it = state.builtins.rbegin(); it != state.builtins.rend(); ++it) {
    if (it->class_name == name) return it->factory;
  }
  return nullptr;
}

// Raises the soft limit on open descriptors to the hard one. Every obtained folder holds its
// directory open until the run ends, so the descriptors a run may hold grow with the folders it is
// given, and the usual soft limit (1,024) is far below what the hard one allows. A refused raise
// changes nothing: the run goes on under the limit it has, and a lookup that would leave too few
// descriptors ends it before the first prompt.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

void platform_posix::AddBuiltinClass(const wchar_t* name, PFNGETACTIVATIONFACTORY factory) {
  RuntimeState& state = State();
  std::lock_guard lock(state.mutex);
  state.builtins.push_back({name, factory});
}

/// Also raises the soft limit on open descriptors to the hard one at the first initialisation,
/// which the program makes before any lookup, so that as many folders as the hard limit allows can
/// be held open at once; a refused raise is not an error.
HRESULT RoInitialize(RO_INIT_TYPE type) {
  if (type != RO_INIT_MULTITHREADED) return E_INVALIDARG;
  RuntimeState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.initialisations != 0) {
    ++state.initialisations;
    return S_FALSE;
  }
  RaiseDescriptorLimit();
  state.initialisations = 1;
  return S_OK;
}

void RoUninitialize() {
  RuntimeState& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (state.initialisations == 0 || --state.initialisations != 0) return;
  }
  platform_posix::StopWorker();
}

HRESULT RoGetActivationFactory(HSTRING classId, REFIID iid, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  {
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.initialisations == 0) return CO_E_NOTINITIALIZED;
  }
  if (!classId) return E_INVALIDARG;
  PFNGETACTIVATIONFACTORY callback = FindFactory(TextOf(classId));
  if (!callback) return REGDB_E_CLASSNOTREG;
  ComPtr<IActivationFactory> found;
  HRESULT hr = callback(classId, found.GetAddressOf());
  if (FAILED(hr)) return hr;
  if (!found) return E_FAIL;
  return found->QueryInterface(iid, factory);
}

HRESULT RoRegisterActivationFactories(HSTRING* classIds, PFNGETACTIVATIONFACTORY* callbacks, UINT32 count,
                                      RO_REGISTRATION_COOKIE* cookie) {
  if (!classIds || !callbacks || !cookie) return E_INVALIDARG;
  std::vector<Registration> added;
  for (UINT32 i = 0; i < count; ++i) {
    if (!classIds[i] || !callbacks[i]) return E_INVALIDARG;
    added.push_back({0, std::wstring(TextOf(classIds[i])), callbacks[i]});
  }
  RuntimeState& state = State();
  std::lock_guard lock(state.mutex);
  *cookie = state.next_cookie++;
  for (Registration& r : added) {
    r.cookie = *cookie;
    state.registrations.push_back(std::move(r));
  }
  return S_OK;
}

void RoRevokeActivationFactories(RO_REGISTRATION_COOKIE cookie) {
  RuntimeState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.registrations, [cookie](const Registration& r) { return r.cookie == cookie; });
}
