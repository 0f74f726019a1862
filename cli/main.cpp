/*
 * Sets the terminate handler first, then returns RunProgram's status.
 */
#include <exception>

#include "cli/fatal_error.h"
#include "cli/program_run.h"

int main(int argc, char** argv) {
  std::set_terminate(ReportFatalError);
  return RunProgram(argc, argv);
}
