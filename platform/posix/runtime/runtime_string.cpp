#include "platform/runtime_string.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>

#include "platform/invariant.h"
#include "platform/posix/common/host_bytes_note.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/live_object.h"
#include "platform/posix/runtime/host_bytes_string.h"

struct HSTRING__ {
  UINT32 length;
  bool reference;       // lives in a caller's HSTRING_HEADER over the caller's text
  const wchar_t* text;  // zero-terminated
  // For a string made by MakeHostBytesString, the bytes its text decodes from (null bytes
  // otherwise); last, so that it lies right before the text of a string made in one block.
  platform_posix::HostBytesNote note;
};

static_assert(sizeof(HSTRING__) <= sizeof(HSTRING_HEADER));
static_assert(offsetof(HSTRING__, note) + sizeof(platform_posix::HostBytesNote) == sizeof(HSTRING__));

namespace {

// A handle, room for `capacity` units of text and its terminator, and `host_length` bytes, in
// one block: the text right after the handle, the bytes after the text.
std::size_t BlockBytes(std::size_t capacity, std::size_t host_length) {
  return sizeof(HSTRING__) + (capacity + 1) * sizeof(wchar_t) + host_length;
}

wchar_t* TextIn(void* block) { return reinterpret_cast<wchar_t*>(static_cast<char*>(block) + sizeof(HSTRING__)); }

// A handle and its text in one block, the text terminated and otherwise unwritten.
HSTRING__* NewString(UINT32 length) {
  void* block = ::operator new(BlockBytes(length, 0));
  wchar_t* text = TextIn(block);
  text[length] = L'\0';
  platform_posix::CountObjectBorn();
  return new (block) HSTRING__{length, false, text, {}};
}

void FreeString(HSTRING__* string) {
  if (string->note.bytes) platform_posix::WithdrawHostBytesNote(&string->note);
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
  *string = new (header->reserved) HSTRING__{length, true, source, {}};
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

namespace platform_posix {

HostText::HostText(std::string bytes) : bytes_(std::move(bytes)), units_(WideFromHostBytes(bytes_)) {}

HRESULT MakeHostBytesString(const HostText& prefix, std::string_view name, HSTRING* string) {
  if (!string) return E_POINTER;
  *string = nullptr;
  const std::string_view prefix_bytes = prefix.bytes();
  const std::size_t host_length = prefix_bytes.size() + name.size();
  if (host_length == 0) return S_OK;
  // Each byte of the name decodes to one unit at most; the text is decoded straight into its
  // place and its length known only then.
  const std::size_t capacity = prefix.units().size() + name.size();
  CHECK_INVARIANT(host_length <= std::numeric_limits<UINT32>::max());
  void* block = ::operator new(BlockBytes(capacity, host_length));
  wchar_t* text = TextIn(block);
  std::wmemcpy(text, prefix.units().data(), prefix.units().size());
  wchar_t* end = DecodeHostBytes(name, text + prefix.units().size());
  *end = L'\0';
  char* bytes = reinterpret_cast<char*>(text + capacity + 1);
  std::memcpy(bytes, prefix_bytes.data(), prefix_bytes.size());
  std::memcpy(bytes + prefix_bytes.size(), name.data(), name.size());
  CountObjectBorn();
  const auto units = static_cast<UINT32>(end - text);
  auto* made = new (block) HSTRING__{units, false, text, {bytes, static_cast<UINT32>(host_length), units}};
  PublishHostBytesNote(&made->note);
  *string = made;
  return S_OK;
}

}  // namespace platform_posix
