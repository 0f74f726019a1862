// Runtime strings: immutable, counted wide text handed between the program and the runtime.
#pragma once

#include "platform/base_types.h"

struct HSTRING__;
/// A string handle. The null handle is the empty string.
using HSTRING = HSTRING__*;

/// Storage, kept by the caller, for a string reference made by WindowsCreateStringReference.
struct HSTRING_HEADER {
  alignas(void*) unsigned char reserved[32];
};

/// Makes a handle holding a copy of `length` units at `source` (which need no terminator).
/// Length 0 gives the null handle. E_POINTER for a null `source` with a non-zero length or a null
/// `string`. Release with WindowsDeleteString.
HRESULT WindowsCreateString(PCWSTR source, UINT32 length, HSTRING* string);

/// Makes a handle over `source` without copying: it lives in `header` and is valid while both
/// `header` and `source` are. `source[length]` must be the terminating zero (E_INVALIDARG
/// otherwise). Deleting it is allowed and does nothing.
HRESULT WindowsCreateStringReference(PCWSTR source, UINT32 length, HSTRING_HEADER* header, HSTRING* string);

struct HSTRING_BUFFER__;
/// A string being written in place, before it becomes a handle.
using HSTRING_BUFFER = HSTRING_BUFFER__*;

/// Makes room for a string of `length` units that the caller writes in place at `*text` (room
/// for `length` units and the terminating zero, which is already written), without copying:
/// WindowsPromoteStringBuffer then makes it a handle, which it always must be given.
/// E_POINTER for null outputs. Memory exhaustion throws std::bad_alloc.
HRESULT WindowsPreallocateStringBuffer(UINT32 length, PWSTR* text, HSTRING_BUFFER* buffer);

/// Turns a buffer from WindowsPreallocateStringBuffer into a handle, which the caller releases
/// with WindowsDeleteString (the null handle for length 0). E_INVALIDARG and the null handle when
/// the caller overwrote the terminating zero; the buffer is released then, so none is ever left.
HRESULT WindowsPromoteStringBuffer(HSTRING_BUFFER buffer, HSTRING* string);

/// Releases a handle made by WindowsCreateString; the null handle and references are no-ops.
HRESULT WindowsDeleteString(HSTRING string);

/// The handle's zero-terminated text, never a null pointer (the empty string gives a pointer to a
/// zero unit), valid while the handle lives. `length`, when not null, receives the unit count.
PCWSTR WindowsGetStringRawBuffer(HSTRING string, UINT32* length);
