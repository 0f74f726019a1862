#include "platform/runtime_string.h"

#include <cwchar>
#include <new>

#include "platform/posix/common/live_object.h"

struct HSTRING__ {
  UINT32 length;
  bool reference;     // lives in a caller's HSTRING_HEADER over the caller's text
  const wchar_t* text;  // zero-terminated
};

static_assert(sizeof(HSTRING__) <= sizeof(HSTRING_HEADER));

namespace {

std::size_t BlockBytes(UINT32 length) { return sizeof(HSTRING__) + (std::size_t{length} + 1) * sizeof(wchar_t); }

// A handle and its text in one block, the text terminated and otherwise unwritten.
HSTRING__* NewString(UINT32 length) {
  void* block = ::operator new(BlockBytes(length));
  auto* text = reinterpret_cast<wchar_t*>(static_cast<char*>(block) + sizeof(HSTRING__));
  text[length] = L'\0';
  platform_posix::CountObjectBorn();
  return new (block) HSTRING__{length, false, text};
}

void FreeString(HSTRING__* string) {
  string->~HSTRING__();
  ::operator delete(string);
  platform_posix::CountObjectGone();
}

// An empty string has no handle; its buffer is this terminator, which nothing writes.
wchar_t empty_text[1] = {L'\0'};

}  // namespace

HRESULT WindowsCreateString(PCWSTR source, UINT32 length, HSTRING* string) {
  if (!string) return E_POINTER;
  *string = nullptr;
  if (length == 0) return S_OK;
  if (!source) return E_POINTER;
  HSTRING__* made = NewString(length);
  std::wmemcpy(const_cast<wchar_t*>(made->text), source, length);
  *string = made;
  return S_OK;
}

HRESULT WindowsPreallocateStringBuffer(UINT32 length, PWSTR* text, HSTRING_BUFFER* buffer) {
  if (!text || !buffer) return E_POINTER;
  if (length == 0) {
    *text = empty_text;
    *buffer = nullptr;
    return S_OK;
  }
  HSTRING__* made = NewString(length);
  *text = const_cast<wchar_t*>(made->text);
  *buffer = reinterpret_cast<HSTRING_BUFFER>(made);
  return S_OK;
}

HRESULT WindowsPromoteStringBuffer(HSTRING_BUFFER buffer, HSTRING* string) {
  if (!string) return E_POINTER;
  *string = nullptr;
  if (!buffer) return S_OK;
  auto* made = reinterpret_cast<HSTRING__*>(buffer);
  if (made->text[made->length] != L'\0') {
    FreeString(made);
    return E_INVALIDARG;
  }
  *string = made;
  return S_OK;
}

HRESULT WindowsCreateStringReference(PCWSTR source, UINT32 length, HSTRING_HEADER* header, HSTRING* string) {
  if (!string || !header) return E_POINTER;
  *string = nullptr;
  if (length == 0) return S_OK;
  if (!source) return E_POINTER;
  if (source[length] != L'\0') return E_INVALIDARG;
  *string = new (header->reserved) HSTRING__{length, true, source};
  return S_OK;
}

HRESULT WindowsDeleteString(HSTRING string) {
  if (!string || string->reference) return S_OK;
  FreeString(string);
  return S_OK;
}

PCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length) {
  if (length) *length = string ? string->length : 0;
  return string ? string->text : L"";
}
