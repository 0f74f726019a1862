/*
 * Keeps each string as a length, a reference flag and a pointer to zero-terminated text. An owned
 * string carries its text in the same allocation, straight after the header, and counts as a live
 * object from creation until deletion. A reference builds its header inside the caller's
 * HSTRING_HEADER over the caller's own text, so deleting it frees nothing.
 */
#include "platform/runtime_string.h"

#include <cwchar>
#include <new>

#include "platform/posix/live_object.h"

struct HSTRING__ {
  UINT32 length;
  bool reference;     // lives in a caller's HSTRING_HEADER over the caller's text
  const wchar_t* text;  // zero-terminated
};

static_assert(sizeof(HSTRING__) <= sizeof(HSTRING_HEADER));

HRESULT WindowsCreateString(PCWSTR source, UINT32 length, HSTRING* string) {
  if (!string) return E_POINTER;
  *string = nullptr;
  if (length == 0) return S_OK;
  if (!source) return E_POINTER;
  // For length 3 the block is the header plus 4 wide units, the fourth holding the terminator.
  const std::size_t bytes = sizeof(HSTRING__) + (std::size_t{length} + 1) * sizeof(wchar_t);
  void* block = ::operator new(bytes);
  auto* text = reinterpret_cast<wchar_t*>(static_cast<char*>(block) + sizeof(HSTRING__));
  std::wmemcpy(text, source, length);
  text[length] = L'\0';
  *string = new (block) HSTRING__{length, false, text};
  platform_posix::CountObjectBorn();
  return S_OK;
}

HRESULT WindowsCreateStringReference(PCWSTR source, UINT32 length, HSTRING_HEADER* header, HSTRING* string) {
  if (!string || !header) return E_POINTER;
  *string = nullptr;
  if (length == 0) return S_OK;
  if (!source) return E_POINTER;
  // The check keeps a reference's raw buffer terminated, as an owned copy's always is.
  if (source[length] != L'\0') return E_INVALIDARG;
  *string = new (header->reserved) HSTRING__{length, true, source};
  return S_OK;
}

HRESULT WindowsDeleteString(HSTRING string) {
  if (!string || string->reference) return S_OK;
  string->~HSTRING__();
  ::operator delete(string);
  platform_posix::CountObjectGone();
  return S_OK;
}

PCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length) {
  if (length) *length = string ? string->length : 0;
  // The null handle stands for empty text, so it yields a terminated empty literal, never null.
  return string ? string->text : L"";
}
