// The program's whole run: the command line, the locale, then the dialogue or a script mode.
#pragma once

/// Reads the command line (`argc` arguments in `argv`, the program's name first, each as the host's bytes), installs the
/// locale, answers --help or --version or runs the dialogue or the script mode asked for, and
/// releases everything. Returns the exit status (ExitStatus); an end the run cannot survive
/// leaves as an exception or ends the process with the status ExitStatus gives it.
int RunProgram(int argc, const char* const* argv);
