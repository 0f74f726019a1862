// Skipping a test that cannot run here, with the precondition it misses named, so that a run as
// root (as CI runs) can tell a skip it accepts from one that would hide a test left unrun.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

/// What a test may miss on the machine that runs it.
enum class Precondition {
  kRoot,              ///< root, to become another user or to mount
  kSanitizerRuntime,  ///< a sanitizer's runtime needs /proc, threads or descriptors of its own
  kLandlock,          ///< a kernel with Landlock
  kBubblewrap,        ///< bubblewrap, and a kernel that lets it make its namespaces
  kNamespaces,        ///< a kernel that lets root make a mount namespace
  kChattr,            ///< a file system with the immutable attribute
  kLeases,            ///< a file system that takes leases
};

inline const char* PreconditionName(Precondition missing) {
  switch (missing) {
    case Precondition::kRoot: return "needs root";
    case Precondition::kSanitizerRuntime: return "a sanitizer's runtime";
    case Precondition::kLandlock: return "no Landlock";
    case Precondition::kBubblewrap: return "no bubblewrap sandbox";
    case Precondition::kNamespaces: return "no mount namespace";
    case Precondition::kChattr: return "no immutable attribute";
    case Precondition::kLeases: return "no leases";
  }
  return "?";
}

/// True when a run as root may skip for `missing`: only a sanitizer's own needs and a named
/// feature the kernel or the machine lacks. Root misses nothing else, so such a skip is a fault.
inline bool SkipAllowedAsRoot(Precondition missing) { return missing != Precondition::kRoot; }

/// Skips the running test, naming what it misses and `detail`; as root, fails it instead unless
/// SkipAllowedAsRoot. Use in a test body or a fixture's SetUp, as GTEST_SKIP.
#define SKIP_FOR(missing, detail)                                                                  \
  do {                                                                                             \
    if (geteuid() == 0 && !SkipAllowedAsRoot(missing)) {                                           \
      FAIL() << "run as root, yet skipped: " << PreconditionName(missing) << ": " << detail;        \
    }                                                                                              \
    GTEST_SKIP() << PreconditionName(missing) << ": " << detail;                                   \
  } while (0)
