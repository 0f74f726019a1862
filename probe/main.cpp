/*
 * Routes any uncaught exception to ReportFatalError before the probe runs on the wide command
 * line.
 */
#include <exception>

#include "platform/crt.h"
#include "probe/fatal_error.h"
#include "probe/probe_run.h"

int main() {
  std::set_terminate(ReportFatalError);
  return RunProbe(__argc, __wargv);
}
