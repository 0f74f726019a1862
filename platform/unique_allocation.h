// Owners for the blocks the platform hands out, one per deallocator: each releases its block
// through the one function the platform names for it, exactly once, and ignores an empty owner.
#pragma once

#include <cstdlib>
#include <memory>

#include "platform/kernel.h"
#include "platform/security.h"

/// Releases a block with LocalFree (text from ConvertSidToStringSidW,
/// PathAllocCanonicalize).
struct LocalFreeDeleter {
  void operator()(void* block) const noexcept { LocalFree(block); }
};

/// Releases a block with CoTaskMemFree (paths from GetAppContainerFolderPath and
/// GetKnownFolderPathAndSource).
struct CoTaskMemFreeDeleter {
  void operator()(void* block) const noexcept { CoTaskMemFree(block); }
};

/// Releases a SID with FreeSid (from DeriveAppContainerSidFromAppContainerName).
struct FreeSidDeleter {
  void operator()(PSID sid) const noexcept { FreeSid(sid); }
};

/// Releases a block with the C runtime's free (a value from _wdupenv_s).
struct CrtFreeDeleter {
  void operator()(void* block) const noexcept { std::free(block); }
};

/// The sole owner of a block released with LocalFree; empty when the call handed out nothing.
template <class T = wchar_t>
using LocalAllocation = std::unique_ptr<T, LocalFreeDeleter>;

/// The sole owner of a block released with CoTaskMemFree; empty when the call handed out nothing.
template <class T = wchar_t>
using CoTaskAllocation = std::unique_ptr<T, CoTaskMemFreeDeleter>;

/// The sole owner of a SID released with FreeSid; empty when none was derived.
using SidAllocation = std::unique_ptr<void, FreeSidDeleter>;

/// The sole owner of a block released with the C runtime's free; empty when none was handed out.
template <class T = wchar_t>
using CrtAllocation = std::unique_ptr<T, CrtFreeDeleter>;
