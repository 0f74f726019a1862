/*
 * Sorts errno values into refusals and process shortages, and gives their glibc names and English
 * descriptions. FileSystemError is the gate callers pass errors through: a shortage throws
 * ProcessShortage, whose text is built from that description.
 */
#include "access/errors.h"

#include <string.h>

#include <cerrno>

namespace engine {

bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool IsProcessShortage(int error) {
  return error == ENOMEM || error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOBUFS;
}

std::string_view ErrorName(int error) {
  // Zero is never looked up, so it always yields an empty name.
  const char* name = error != 0 ? strerrorname_np(error) : nullptr;
  return name ? std::string_view(name) : std::string_view();
}

std::string_view ErrorDescription(int error) {
  const char* description = strerrordesc_np(error);
  // A null description becomes "Unknown error", so a ProcessShortage message always has words
  // after its colon.
  return description ? std::string_view(description) : std::string_view("Unknown error");
}

ProcessShortage::ProcessShortage(const char* during, int error)
    : std::runtime_error(std::string(during) + ": " + std::string(ErrorDescription(error))), error_(error) {}

int FileSystemError(int error, const char* during) {
  // Only a shortage throws; refusals and every other errno come back unchanged for the caller to
  // report.
  if (IsProcessShortage(error)) throw ProcessShortage(during, error);
  return error;
}

}  // namespace engine
