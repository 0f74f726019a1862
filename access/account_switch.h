// Becoming another account, wholly and for good, before anything is probed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "access/account_resolution.h"

namespace engine {

/// How a switch to another account ended.
struct AccountSwitch {
  enum class End {
    kSwitched,
    kNotPermitted,  ///< this process may not switch: it lacks CAP_SETUID or CAP_SETGID
    kUnknownUser,   ///< USER is no account's name and no uid: `unknown` is it
    kUnknownGroup,  ///< GROUP is no group's name and no gid: `unknown` is it
    kFailed,        ///< a step failed or did not hold: `step` says which, `error` its errno (0 for none)
  };
  /// The steps of a switch that can fail or not hold, in the order they are taken; the program
  /// names them in its messages.
  enum class Step {
    kNone,                ///< no step failed
    kLookUp,              ///< looking the account up in the system's databases
    kSetGroups,           ///< setgroups: the supplementary groups
    kSetGid,              ///< setresgid
    kSetUid,              ///< setresuid
    kDropCapabilities,    ///< capset: the effective, permitted and inheritable sets emptied
    kClearAmbient,        ///< clearing the ambient capabilities
    kSetNoNewPrivs,       ///< setting no_new_privs
    kCheckIds,            ///< checking that the ids and groups are the target's
    kCheckNoCapability,   ///< checking that no capability is left
    kCheckRootGone,       ///< checking that uid 0 cannot be got back
    kSetEnvironment,      ///< setting the account's environment
  };
  End end = End::kSwitched;
  Step step = Step::kNone;
  int error = 0;
  std::string unknown;        ///< the USER or GROUP that names nothing
  bool past_largest = false;  ///< `unknown` is a number no id can be
};

/// Whether this process may switch accounts: it holds CAP_SETUID and CAP_SETGID in its effective
/// set (root does, unless they were dropped), or is root where the set cannot be read.
bool MaySwitchAccounts();

/// Switches this process to the account `account`, "USER" or "USER:GROUP", resolved in the
/// system's databases as ResolveAccount says (a name first, then a number; a uid with no entry
/// taken as given), by SwitchToTarget. On kNotPermitted, kUnknownUser and kUnknownGroup nothing
/// was changed.
AccountSwitch SwitchToAccount(const std::string& account);

/// Switches this process to the ids `uid`, `gid` and `groups` (a run recorded them), with the
/// environment of the account whose uid it is, as SwitchToAccount with that uid would give
/// (HOME "/" when it has no entry), by SwitchToTarget.
AccountSwitch SwitchToIds(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);

/// Switches this process to `target`: its supplementary groups, then its gid, then its uid (real,
/// effective and saved), every capability dropped from the effective, permitted, inheritable and
/// ambient sets, and no_new_privs set. Then checks that it holds: the ids and groups are the
/// target's, no capability is left, and getting uid 0 back fails. The environment is then the
/// target's: HOME, and USER, LOGNAME and SHELL when it has a name (else they are unset), PATH and
/// the locale's variables (LANG, LANGUAGE, LC_*) kept, nothing else. On kFailed the process may
/// be half switched and must not go on; on kNotPermitted nothing was changed.
AccountSwitch SwitchToTarget(const AccountTarget& target);

}  // namespace engine
