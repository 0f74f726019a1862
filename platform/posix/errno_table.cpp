/*
 * Maps errno values to HRESULTs through one fixed table, and adds a file-system variant that first
 * lets IsProcessShortage decide whether the error ends the process.
 */
#include "platform/posix/errno_table.h"

#include <cerrno>

#include "platform/posix/process_end.h"

namespace platform_posix {

HRESULT HresultFromErrno(int error) {
  struct Row {
    int error;
    HRESULT result;
  };
  static constexpr Row kTable[] = {
      {ENOENT, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {ENOTDIR, HRESULT_FROM_WIN32(ERROR_DIRECTORY)},
      {EACCES, E_ACCESSDENIED},
      {EPERM, E_ACCESSDENIED},
      {EROFS, E_ACCESSDENIED},
      {ELOOP, HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME)},
      {ENAMETOOLONG, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
      {EMFILE, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)},
      {ENFILE, HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES)},
      {ENOMEM, E_OUTOFMEMORY},
      {EINVAL, E_INVALIDARG},
      {EBADF, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE)},
      {EILSEQ, HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
      {ENODEV, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {ENXIO, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
  };
  // Linear search; several errors share a result, so the table cannot be read backward uniquely:
  // EACCES, EPERM and EROFS all give E_ACCESSDENIED.
  for (const Row& row : kTable) {
    if (row.error == error) return row.result;
  }
  // Any errno without a row, EXDEV for one, becomes a general failure.
  return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
}

HRESULT FileSystemAnswer(int error, const char* during) {
  // For an error IsProcessShortage accepts, EndProcess is called with `during` as the reason.
  if (IsProcessShortage(error)) EndProcess(during, error);
  return HresultFromErrno(error);
}

}  // namespace platform_posix
