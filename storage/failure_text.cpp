/*
 * Puts a failure code into words: GetHostErrorText gives the host's name and message when a host
 * error lies behind the code, and otherwise a fixed sentence for the runtime's own codes stands in
 * for the message while the name stays empty.
 */
#include "storage/failure_text.h"

#include "platform/kernel.h"
#include "platform/unique_allocation.h"

namespace {

// What a failure code means when no host error is behind it.
const wchar_t* PlatformMessage(HRESULT failure) {
  // Four runtime codes get their own sentence; every other code without a host error gets the
  // general one.
  switch (failure) {
    case CO_E_NOTINITIALIZED: return L"the runtime is not initialised";
    case REGDB_E_CLASSNOTREG: return L"the runtime has no such class";
    case E_NOINTERFACE: return L"the runtime's class lacks the interface asked for";
    case E_ILLEGAL_DELEGATE_ASSIGNMENT: return L"the runtime refused the completion handler";
    default: return L"the runtime gave no host error";
  }
}

}  // namespace

std::wstring FailureName(HRESULT failure) {
  PWSTR name = nullptr, message = nullptr;
  const bool hostError = GetHostErrorText(failure, &name, &message);
  // Both buffers are owned from here, so they are freed on every path whatever GetHostErrorText
  // returned.
  const LocalAllocation<> ownedName(name), ownedMessage(message);
  // The name is read only when a host error was found.
  return hostError ? std::wstring(name) : std::wstring();
}

std::wstring FailureMessage(HRESULT failure) {
  PWSTR name = nullptr, message = nullptr;
  const bool hostError = GetHostErrorText(failure, &name, &message);
  const LocalAllocation<> ownedName(name), ownedMessage(message);
  return hostError ? std::wstring(message) : std::wstring(PlatformMessage(failure));
}
