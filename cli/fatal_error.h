// The report for the errors the program does not handle.
#pragma once

/// Installed as the terminate handler: writes one line naming the error (no UTF-8 locale, out of
/// memory, or another exception's text) to standard error and ends the process with status 1,
/// without a core dump.
[[noreturn]] void ReportFatalError();
