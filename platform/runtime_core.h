// The runtime core: initialisation and activation factories.
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "platform/runtime_string.h"

enum RO_INIT_TYPE { RO_INIT_SINGLETHREADED = 0, RO_INIT_MULTITHREADED = 1 };

/// Creates instances of one runtime class; classes with only statics answer E_NOTIMPL.
struct IActivationFactory : IUnknown {
  static constexpr IID iid{0x00000035, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT ActivateInstance(IUnknown** instance) = 0;
};

/// Initialises the runtime for this process. S_OK the first time, S_FALSE when already
/// initialised; E_INVALIDARG for any type but RO_INIT_MULTITHREADED. Each success needs one
/// RoUninitialize.
HRESULT RoInitialize(RO_INIT_TYPE type);

/// Undoes one successful RoInitialize. The last one waits for the layer's outstanding
/// asynchronous work and stops its worker threads. Extra calls are ignored.
void RoUninitialize();

/// Gets the activation factory of the runtime class `classId` as interface `iid` into `*factory`
/// (emptied first). CO_E_NOTINITIALIZED outside RoInitialize/RoUninitialize;
/// REGDB_E_CLASSNOTREG for an unknown class; E_NOINTERFACE when the factory lacks `iid`.
HRESULT RoGetActivationFactory(HSTRING classId, REFIID iid, void** factory);

/// Supplies the factory for one class: fills `*factory` with one reference.
using PFNGETACTIVATIONFACTORY = HRESULT (*)(HSTRING classId, IActivationFactory** factory);
