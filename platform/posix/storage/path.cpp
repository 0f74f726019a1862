#include "platform/posix/storage/lookup_path.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/posix/common/found_paths.h"
#include "platform/posix/common/host_path.h"
#include "platform/posix/common/errno_table.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/platform_allocations.h"

namespace platform_posix {

std::optional<std::wstring> NormaliseLookupPath(std::wstring_view path) {
  return NormaliseAbsolutePath(path, IsFoundPath(path) ? PathSeparators::kSlashOnly : PathSeparators::kSlashOrBackslash);
}

HRESULT HostPathForLookup(std::wstring_view path, std::string* host) {
  const std::optional<std::wstring> normalised = NormaliseLookupPath(path);
  if (!normalised) return E_INVALIDARG;
  std::optional<std::string> bytes = HostBytesFromWide(*normalised);
  if (!bytes) return E_INVALIDARG;
  *host = std::move(*bytes);
  return S_OK;
}

namespace {

// "C:" and everything after it: a drive, which no host path names.
bool IsDriveLetterForm(std::wstring_view path) {
  const wchar_t letter = path.empty() ? 0 : (path[0] | 0x20);
  return path.size() >= 2 && path[1] == L':' && letter >= L'a' && letter <= L'z';
}

// The current directory as wide text; empty, with `*error` set, when it has no path.
std::wstring CurrentDirectory(int* error) {
  for (std::size_t size = 256;; size *= 2) {
    const std::unique_ptr<char[]> buffer(new char[size]);
    if (getcwd(buffer.get(), size)) return WideFromHostBytes(buffer.get());
    if (errno != ERANGE) {
      *error = errno;
      return {};
    }
  }
}

// The Win32 error a host error travels in as a last error (ERROR_GEN_FAILURE for one that has
// none). A shortage of the process ends it (FileSystemAnswer).
DWORD Win32ErrorOf(int error) {
  const HRESULT result = FileSystemAnswer(error, "cannot read the current directory");
  const bool win32 = (static_cast<std::uint32_t>(result) & 0xFFFF0000u) == 0x80070000u;
  return win32 ? static_cast<DWORD>(result) & 0xFFFFu : ERROR_GEN_FAILURE;
}

}  // namespace

std::optional<std::wstring> FullPath(std::wstring_view path, DWORD* error) {
  if (path.empty() || IsDriveLetterForm(path) || path.find(L'\0') != std::wstring_view::npos) {
    *error = ERROR_INVALID_PARAMETER;
    return std::nullopt;
  }
  if (path.front() == L'/' || path.front() == L'\\') return NormaliseAbsolutePath(path, PathSeparators::kSlashOrBackslash);
  int host_error = 0;
  std::wstring full = CurrentDirectory(&host_error);
  if (full.empty()) {
    // A removed current directory (ENOENT) is a path that is gone, not a file.
    *error = host_error == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorOf(host_error);
    return std::nullopt;
  }
  // The given part's "\" separate; the current directory's are bytes of its names.
  full.push_back(L'/');
  full.append(path);
  std::replace(full.end() - static_cast<std::ptrdiff_t>(path.size()), full.end(), L'\\', L'/');
  return NormaliseAbsolutePath(full, PathSeparators::kSlashOnly);
}

}  // namespace platform_posix

HRESULT PathAllocCanonicalize(PCWSTR path, ULONG flags, PWSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!path) return E_INVALIDARG;
  const std::optional<std::wstring> normalised =
      (flags & PATHCCH_CANONICALIZE_SLASHES)
          ? platform_posix::NormaliseAbsolutePath(path, platform_posix::PathSeparators::kSlashOrBackslash)
          : platform_posix::NormaliseLookupPath(path);
  if (!normalised) return E_INVALIDARG;
  *out = platform_posix::CopyTextFor(platform_posix::Deallocator::LocalFree, *normalised);
  return S_OK;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (filePart) *filePart = nullptr;
  DWORD error = ERROR_INVALID_PARAMETER;
  const std::optional<std::wstring> full = path ? platform_posix::FullPath(path, &error) : std::nullopt;
  if (!full) {
    SetLastError(error);
    return 0;
  }
  const auto length = static_cast<DWORD>(full->size());
  if (!buffer || bufferLength <= length) return length + 1;
  std::copy(full->begin(), full->end(), buffer);
  buffer[length] = L'\0';
  if (filePart && length > 1) *filePart = buffer + full->rfind(L'/') + 1;
  platform_posix::RememberFoundPath(*full);
  return length;
}
