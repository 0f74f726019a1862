#include "platform/posix/common/errno_table.h"

#include <cerrno>

#include "platform/posix/common/process_end.h"

namespace platform_posix {
namespace {

struct Row {
  int error;
  HRESULT result;
};

// Each errno has one result code and each result code one errno, so that a report can name the
// host's error behind a code. A shortage of the process (IsProcessShortage) has no row: it ends
// the process before any code is made for it. The last rows only name the errno behind codes the layer gives
// without one (a path that is not absolute, a folder the host has no path for).
constexpr Row kTable[] = {
    {ENOENT, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    {ENOTDIR, HRESULT_FROM_WIN32(ERROR_DIRECTORY)},
    {EACCES, E_ACCESSDENIED},
    {EPERM, HRESULT_FROM_WIN32(ERROR_PRIVILEGE_NOT_HELD)},
    {EROFS, HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT)},
    {ELOOP, HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME)},
    {ENAMETOOLONG, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
    {EINVAL, E_INVALIDARG},
    {EBADF, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE)},
    {EILSEQ, HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
    {ENODEV, HRESULT_FROM_WIN32(ERROR_BAD_UNIT)},
    {ENXIO, HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)},
    {EIO, HRESULT_FROM_WIN32(ERROR_IO_DEVICE)},
    {ENOENT, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
    {ENOENT, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
};

// Any other errno travels in a code of its own, so that none is lost: the customer bit keeps it
// apart from every code the platform defines.
constexpr std::uint32_t kHostErrorBase = 0xA0F00000u;

}  // namespace

HRESULT HresultFromErrno(int error) {
  for (const Row& row : kTable) {
    if (row.error == error) return row.result;
  }
  return static_cast<HRESULT>(kHostErrorBase | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

int ErrnoFromHresult(HRESULT result) {
  for (const Row& row : kTable) {
    if (row.result == result) return row.error;
  }
  const auto bits = static_cast<std::uint32_t>(result);
  if ((bits & 0xFFFF0000u) == kHostErrorBase) return static_cast<int>(bits & 0xFFFFu);
  return 0;
}

HRESULT FileSystemAnswer(int error, const char* during) {
  if (IsProcessShortage(error)) EndProcess(during, error);
  return HresultFromErrno(error);
}

}  // namespace platform_posix
