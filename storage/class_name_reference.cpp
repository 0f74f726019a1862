/*
 * Makes a no-copy runtime string over the caller's name; a refused reference raises a
 * non-continuable exception.
 */
#include "storage/class_name_reference.h"

#include "platform/kernel.h"

ClassNameReference::ClassNameReference(const wchar_t* name, UINT32 length) {
  const HRESULT hr = WindowsCreateStringReference(name, length, &header_, &string_);
  if (FAILED(hr)) RaiseException(static_cast<DWORD>(hr), EXCEPTION_NONCONTINUABLE, 0, nullptr);
}
