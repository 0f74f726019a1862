/*
 * Both overloads read one directory's entries through the access engine's reader, on real host
 * calls. An error number becomes an HRESULT, with a text naming the failing action.
 */
#include "platform/posix/storage/directory_scan.h"

#include <fcntl.h>

#include "access/errors.h"
#include "platform/posix/common/errno_table.h"

namespace platform_posix {
namespace {

constexpr const char* kDuring = "cannot read a folder";

// Zero means success. Any other error number goes to FileSystemAnswer with kDuring.
HRESULT Answer(int error) { return error == 0 ? S_OK : FileSystemAnswer(error, kDuring); }

}  // namespace

HRESULT ScanDirectory(int directory, DirectoryEntries* entries) {
  try {
    // The directory descriptor is borrowed and never closed here.
    return Answer(engine::ReadHeldDirectory(engine::RealHostCalls(), directory, entries));
  } catch (const engine::ProcessShortage& shortage) {
    return FileSystemAnswer(shortage.error(), kDuring);  // ends the process
  }
}

HRESULT ScanDirectory(const std::string& folder, DirectoryEntries* entries) {
  return Answer(engine::ReadDirectoryAt(engine::RealHostCalls(), AT_FDCWD, folder.c_str(), entries));
}

}  // namespace platform_posix
