// The check for broken internal invariants: a slip that would silently corrupt counts or
// lifetimes stops the process where it happens, never a caller's error.
#pragma once

/// Writes "invariant broken at FILE:LINE: CONDITION" to standard error and aborts.
[[noreturn]] void BreakInvariant(const char* condition, const char* file, int line);

/// Aborts with the condition's text, file and line when `condition` is false.
#define CHECK_INVARIANT(condition) \
  ((condition) ? static_cast<void>(0) : BreakInvariant(#condition, __FILE__, __LINE__))
