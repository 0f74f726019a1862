/*
 * Reads environment variables through the runtime's duplicating lookup and builds the system drive
 * root.
 */
#include "locations/environment_lookup.h"

#include "platform/crt.h"
#include "platform/unique_allocation.h"

std::wstring ReadEnvironmentText(const wchar_t* name) {
  wchar_t* buffer = nullptr;
  std::size_t count = 0;
  if (_wdupenv_s(&buffer, &count, name) != 0 || !buffer) return {};
  // Frees the runtime's copy once the string is built.
  const CrtAllocation<> owned(buffer);
  return std::wstring(buffer);
}

std::wstring ReadSystemDriveRoot() { return ReadEnvironmentText(L"SystemDrive") + L'\\'; }
