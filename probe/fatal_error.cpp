/*
 * Names the exception being handled on standard error, after the program's short name. It then
 * ends the process with status 1, running no exit handlers.
 */
#include "probe/fatal_error.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

void ReportFatalError() {
  const char* what = "unknown error";
  try {
    if (std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::fflush(stderr);
  std::_Exit(1);
}
