#include <exception>

#include "cli/fatal_error.h"
#include "cli/program_run.h"
#include "platform/crt.h"

int main() {
  std::set_terminate(ReportFatalError);
  return RunProgram(__argc, __wargv);
}
