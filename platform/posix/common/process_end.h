// How the layer ends the process when it cannot go on: a shortage of the process itself, or
// output that can no longer be written. Neither is an answer about a file, so neither is ever
// returned as a result code.
#pragma once

#include "platform/posix/common/layer_only.h"

namespace platform_posix {

/// The program's name as it was started, for messages on standard error.
const char* ProgramName();

/// True for an errno value that reports a shortage of the process or the system (memory,
/// descriptors, threads) rather than an answer about the file asked for.
bool IsProcessShortage(int error);

/// Sets the exit status EndProcess ends the process with (1 until set). Thread-safe.
void SetEndStatus(int status);

/// The host's English description of errno value `error`, whatever locale is installed:
/// messages are for whoever reads the program's output, not for the console's language.
const char* ErrorDescription(int error);

/// Writes "<program>: <what>: <description of error>" (or "<program>: <what>" when `error` is 0)
/// as one line to standard error and exits at once with the status SetEndStatus set, without
/// running destructors: every finished line of output is already written, and no wait may follow.
[[noreturn]] void EndProcess(const char* what, int error);

/// Ends the process as pipeline tools end when their reader has gone: by SIGPIPE, whatever
/// disposition the process inherited, with nothing on standard error.
[[noreturn]] void EndProcessForClosedPipe();

}  // namespace platform_posix
