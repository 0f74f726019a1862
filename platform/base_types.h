// Fundamental types, result codes and interface identity shared by every service family.
//
// Every service of the layer keeps one rule about shortage of the process itself: it is never
// reported as a result code, so that a failure code is always an answer about the request (a
// folder missing, denied, not a folder...). Memory exhaustion throws std::bad_alloc to the caller
// (on the layer's own thread it ends the process); a thread or a descriptor that cannot be had
// ends the process with one line on standard error and exit status 1.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using UINT32 = std::uint32_t;
using INT32 = std::int32_t;
using DWORD = std::uint32_t;
using BOOL = int;
using BOOLEAN = unsigned char;
using PCWSTR = const wchar_t*;
using PWSTR = wchar_t*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using PSID = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

/// A 128-bit interface identifier.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using REFIID = const IID&;

/// Identifier of a parameterised interface instance: a deterministic mix of the
/// open interface's identifier and its argument's, so that every instance differs.
constexpr GUID CombineInterfaceIds(const GUID& open, const GUID& argument) {
  GUID out = open;
  std::uint32_t mix = argument.Data1 ^ (std::uint32_t{argument.Data2} << 16 | argument.Data3);
  out.Data1 ^= mix * 2654435761u;
  out.Data2 ^= static_cast<std::uint16_t>(argument.Data1 >> 16);
  out.Data3 ^= static_cast<std::uint16_t>(argument.Data1);
  for (int i = 0; i < 8; ++i) {
    out.Data4[i] = static_cast<std::uint8_t>(out.Data4[i] ^ argument.Data4[(i + 3) % 8] ^ (mix >> (i % 4 * 8)));
  }
  return out;
}

// Result codes.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000Bu);
constexpr HRESULT E_ILLEGAL_METHOD_CALL = static_cast<HRESULT>(0x8000000Eu);
constexpr HRESULT E_ILLEGAL_DELEGATE_ASSIGNMENT = static_cast<HRESULT>(0x80000018u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// Win32 error numbers, as carried by GetLastError and HRESULT_FROM_WIN32.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_BAD_UNIT = 20;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_DEV_NOT_EXIST = 55;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

/// True for a success code (zero or positive).
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
/// True for a failure code (negative).
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

/// A Win32 error as an HRESULT: zero or less unchanged, anything else 0x80070000 joined with
/// its low 16 bits.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                          : static_cast<HRESULT>((error & 0x0000FFFFu) | 0x80070000u);
}

/// The root of every interface: identity and reference counting. An object is freed when its
/// count reaches zero; every pointer handed out carries one reference for the receiver.
struct IUnknown {
  static constexpr IID iid{0x4d1f6a10, 0x1b2e, 0x4c55, {0x8a, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  /// Sets `*out` to null, then to the object as `id` with one added reference; E_NOINTERFACE
  /// when the object does not answer for `id`, E_POINTER when `out` is null.
  virtual HRESULT QueryInterface(REFIID id, void** out) = 0;
  /// Adds one reference; returns the new count (for diagnostics only).
  virtual ULONG AddRef() = 0;
  /// Drops one reference, freeing the object at zero; returns the new count.
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
