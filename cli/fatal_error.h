// The report for the errors the program does not handle.
#pragma once

#include <streambuf>

/// Installed as the terminate handler: ends standard output with a whole line when a
/// WholeLineOutput watches it (see there), then writes one line naming the error (no UTF-8
/// locale, out of memory, or another exception's text) to standard error and ends the process
/// with status 1 (or as SetFatalExitCode set), without a core dump.
[[noreturn]] void ReportFatalError();

/// While it lives, standard output (std::wcout) goes through it, which notes whether the last
/// unit written ended a line, so that a run that cannot go on can end what it wrote with a whole
/// line and write it out: the lines already written are kept, and a reader never meets half a
/// line. At most one lives at a time.
class WholeLineOutput final : public std::wstreambuf {
 public:
  WholeLineOutput();
  ~WholeLineOutput() override;
  WholeLineOutput(const WholeLineOutput&) = delete;
  WholeLineOutput& operator=(const WholeLineOutput&) = delete;

  /// Writes a line feed when what was written so far ends inside a line, then writes everything
  /// out. Allocates nothing.
  void EndWithWholeLine();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const wchar_t* text, std::streamsize count) override;
  int sync() override;

 private:
  std::wstreambuf* const out_;  // standard output's own buffer
  bool inside_line_ = false;
};
