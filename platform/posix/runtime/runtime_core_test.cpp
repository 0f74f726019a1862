/*
 * Tests the activation core: counted initialisation and the apartment check, class lookup by exact
 * name, and registered factories that shadow the layer's own classes until revoked. The
 * initialisation count is process-wide state, so each test that initialises ends with a matching
 * RoUninitialize and leaves the count at zero for the next.
 */
#include "platform/posix/runtime/class_registration.h"
#include "platform/runtime_core.h"

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "platform/storage.h"
#include "platform/posix/common/runtime_object.h"

namespace {

// The reference string sits over the caller's literal with no copy and needs no release; the
// header only has to outlive this one lookup.
HRESULT GetFactory(const wchar_t* name, IActivationFactory** factory) {
  HSTRING_HEADER header;
  HSTRING id = nullptr;
  WindowsCreateStringReference(name, static_cast<UINT32>(std::wcslen(name)), &header, &id);
  return RoGetActivationFactory(id, IActivationFactory::iid, reinterpret_cast<void**>(factory));
}

TEST(RuntimeCore, ActivationFailsOutsideInitialisation) {
  ComPtr<IActivationFactory> factory;
  EXPECT_EQ(GetFactory(RuntimeClass_StorageFolder, factory.GetAddressOf()), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(factory);

  ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
  // The second call lifts the count to 2 and gives S_FALSE, so the first RoUninitialize leaves the
  // runtime initialised and the lookup below still succeeds.
  EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_FALSE);
  RoUninitialize();
  EXPECT_EQ(GetFactory(RuntimeClass_StorageFolder, factory.GetAddressOf()), S_OK);
  EXPECT_TRUE(factory);
  factory.Reset();
  RoUninitialize();
  EXPECT_EQ(GetFactory(RuntimeClass_StorageFolder, factory.GetAddressOf()), CO_E_NOTINITIALIZED);
  // At a count of zero RoUninitialize returns early, so the count never wraps and the next
  // RoInitialize is again the first, giving S_OK.
  RoUninitialize();  // an unmatched call changes nothing
  EXPECT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
  RoUninitialize();
}

TEST(RuntimeCore, OnlyTheMultithreadedApartmentIsOffered) {
  // The apartment type is checked before the count is touched, so a refused call leaves the
  // runtime uninitialised.
  EXPECT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), E_INVALIDARG);
  ComPtr<IActivationFactory> factory;
  EXPECT_EQ(GetFactory(RuntimeClass_StorageFolder, factory.GetAddressOf()), CO_E_NOTINITIALIZED);
}

TEST(RuntimeCore, UnknownClassIsNotRegistered) {
  ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
  ComPtr<IActivationFactory> factory;
  EXPECT_EQ(GetFactory(L"Windows.Storage.Nothing", factory.GetAddressOf()), REGDB_E_CLASSNOTREG);
  // Names are compared unit by unit, so a change of letter case alone is enough to find nothing.
  EXPECT_EQ(GetFactory(L"windows.storage.storagefolder", factory.GetAddressOf()), REGDB_E_CLASSNOTREG);
  RoUninitialize();
}

// A double whose callback counts each call in `made`, showing whether a lookup reached it or fell
// through to the layer's class.
class EmptyFactory final : public platform_posix::RuntimeObject<IActivationFactory> {
 public:
  HRESULT ActivateInstance(IUnknown**) override { return E_NOTIMPL; }
  static HRESULT Get(HSTRING, IActivationFactory** factory) {
    *factory = new EmptyFactory();
    ++made;
    return S_OK;
  }
  static inline int made = 0;
};

TEST(RuntimeCore, RegisteredFactoriesComeFirstUntilRevoked) {
  ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
  HSTRING_HEADER header;
  HSTRING id = nullptr;
  // The length must be the name's exact unit count, since a reference needs the terminator at that
  // index; registration copies the text, so the header need not outlive it.
  WindowsCreateStringReference(RuntimeClass_KnownFolders, 28, &header, &id);
  PFNGETACTIVATIONFACTORY callback = EmptyFactory::Get;
  RO_REGISTRATION_COOKIE cookie = 0;
  ASSERT_EQ(RoRegisterActivationFactories(&id, &callback, 1, &cookie), S_OK);

  ComPtr<IActivationFactory> factory;
  EmptyFactory::made = 0;
  ASSERT_EQ(GetFactory(RuntimeClass_KnownFolders, factory.GetAddressOf()), S_OK);
  EXPECT_EQ(EmptyFactory::made, 1);
  ComPtr<IKnownFoldersStatics> statics;
  EXPECT_EQ(factory.As(&statics), E_NOINTERFACE);  // the double has no statics

  // Revoking by cookie removes the entry, and the next lookup falls through to the built-in class.
  RoRevokeActivationFactories(cookie);
  factory.Reset();
  ASSERT_EQ(GetFactory(RuntimeClass_KnownFolders, factory.GetAddressOf()), S_OK);
  EXPECT_EQ(factory.As(&statics), S_OK);  // the layer's own class again
  EXPECT_EQ(EmptyFactory::made, 1);
  statics.Reset();
  factory.Reset();
  RoUninitialize();
}

}  // namespace
