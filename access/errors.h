// What an errno value means to the engine: a refusal, a shortage of the process, and its words.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

/// True for an answer that refuses the right asked for: no permission (EACCES), a policy or an
/// attribute (EPERM), a read-only file system (EROFS). Any other failure says nothing about the
/// right.
bool IsRefusal(int error);

/// True for an errno value that reports a shortage of the process or the system (memory,
/// descriptors, threads) rather than an answer about the file asked for.
bool IsProcessShortage(int error);

/// The errno's symbolic name ("EACCES"); empty for 0 or a value the host does not name.
std::string_view ErrorName(int error);

/// The host's English description of the errno ("Permission denied"), whatever locale is
/// installed: messages are for whoever reads the output, not for the console's language.
std::string_view ErrorDescription(int error);

/// Thrown when the process runs short while trying a path: no answer about the path can be
/// given, and the run cannot go on. Its text is "<what was being done>: <description>".
class ProcessShortage : public std::runtime_error {
 public:
  ProcessShortage(const char* during, int error);
  int error() const { return error_; }

 private:
  int error_;
};

/// `error` when it is an answer about the file; throws ProcessShortage, naming `during`, when it
/// is a shortage of the process.
int FileSystemError(int error, const char* during);

}  // namespace engine
