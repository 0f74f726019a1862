// The program's whole run.
#pragma once

/// Installs the locale, reads the command line (`argc` arguments in `argv`, the program's name
/// first), resolves the seven locations and each path given, then walks them with the user (or
/// writes the report for scripts), and releases everything. Returns 0 for every run that reaches
/// its end, 2 for an option it does not know. Errors it cannot handle (no UTF-8 locale, memory
/// exhaustion) leave it as exceptions.
int RunProbe(int argc, const wchar_t* const* argv);
