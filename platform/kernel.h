// Kernel events, handles, the calling thread's last error, and platform exceptions.
#pragma once

#include "platform/base_types.h"

using HANDLE = void*;
struct SECURITY_ATTRIBUTES;

constexpr DWORD CREATE_EVENT_MANUAL_RESET = 0x00000001;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;

/// Makes an unnamed event, not set: manual-reset when `flags` has CREATE_EVENT_MANUAL_RESET
/// (other flags are accepted and ignored). Returns its handle, or null with the last error set
/// (ERROR_INVALID_PARAMETER for a name).
HANDLE CreateEventExW(SECURITY_ATTRIBUTES* attributes, LPCWSTR name, DWORD flags, DWORD access);

/// Sets the event; every waiter wakes and, for a manual-reset event, later waits pass at once.
/// FALSE with ERROR_INVALID_HANDLE for a handle that is not an open event.
BOOL SetEvent(HANDLE event);

/// Blocks until the event is set or `milliseconds` pass (INFINITE: no limit). WAIT_OBJECT_0,
/// WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_HANDLE. `alertable` is accepted and ignored:
/// the layer queues no calls to waiting threads.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);

/// Closes a handle. FALSE with ERROR_INVALID_HANDLE in the last error for an unknown or
/// already-closed handle. A closed handle is never reused.
BOOL CloseHandle(HANDLE handle);

/// The calling thread's last error.
DWORD GetLastError();
/// Sets the calling thread's last error.
void SetLastError(DWORD error);

/// Raises a platform exception. No handler exists on this host: the process ends with one line
/// on standard error naming the code in hexadecimal, and exit status 1.
[[noreturn]] void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const std::uintptr_t* arguments);

/// The result code the storage services give for a host error (an errno value): the one mapping
/// the layer's own failures come from, one code for each errno.
HRESULT HresultFromHostError(int error);

/// The host error (an errno value) behind `code`, or 0 for a code that carries none.
int HostErrorFromHresult(HRESULT code);

constexpr UINT CP_UTF8 = 65001;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

/// Converts `length` units of `text` (-1: up to and including its terminator) to UTF-8 into
/// `out`, which has room for `size` bytes, and returns the bytes written; with `size` 0 writes
/// nothing and returns the bytes needed. A lone unit U+DC80..U+DCFF (a host byte that is not
/// UTF-8) becomes the byte it carries, and any other unit UTF-8 cannot carry becomes "?"; with
/// WC_ERR_INVALID_CHARS any such unit fails the call instead. 0 with the last error set on
/// failure: ERROR_NO_UNICODE_TRANSLATION, ERROR_INSUFFICIENT_BUFFER, or ERROR_INVALID_PARAMETER
/// (another code page, or a default character asked for).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, char* out, int size,
                        const char* defaultChar, BOOL* usedDefault);

/// Converts `length` bytes of UTF-8 (-1: up to and including the terminating zero) to wide text
/// into `out`, which has room for `size` units, and returns the units written; with `size` 0
/// returns the units needed. A byte that is not part of a valid sequence becomes the lone unit
/// U+DC80 + (byte - 0x80), so every byte sequence converts and converts back; with
/// MB_ERR_INVALID_CHARS such a byte fails the call instead. 0 with the last error set on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int length, LPWSTR out, int size);

/// Ends the process at once for an error it cannot survive: writes "<program>: <message>" as one
/// line to standard error and exits with status 1 (or as SetFatalExitCode set), without running
/// destructors (standard output already holds every finished line). `action` is accepted and ignored.
[[noreturn]] void FatalAppExitW(UINT action, LPCWSTR message);

/// The exit status of every end the process cannot survive from now on: FatalAppExitW, a
/// platform exception, a shortage of the process, output that can no longer be written. 1 until
/// set; a reader that has gone still ends the process by SIGPIPE.
void SetFatalExitCode(UINT code);

/// Releases a block handed out for LocalFree (for example by ConvertSidToStringSidW). Null is a
/// no-op returning null. Any other block is a fault of the caller: the process aborts with a message.
void* LocalFree(void* memory);
