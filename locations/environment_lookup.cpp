#include "locations/environment_lookup.h"

#include <cstdlib>
#include <memory>

#include "platform/crt.h"

std::wstring ReadEnvironmentText(const wchar_t* name) {
  wchar_t* buffer = nullptr;
  std::size_t count = 0;
  if (_wdupenv_s(&buffer, &count, name) != 0 || !buffer) return {};
  const std::unique_ptr<wchar_t, decltype(&std::free)> owned(buffer, &std::free);
  return std::wstring(buffer);
}

std::wstring ReadSystemDriveRoot() { return ReadEnvironmentText(L"SystemDrive") + L'\\'; }
