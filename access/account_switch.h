// Becoming another account, wholly and for good, before anything is probed.
#pragma once

#include <string>

namespace engine {

/// How a switch to another account ended.
struct AccountSwitch {
  enum class End {
    kSwitched,
    kNotPermitted,    ///< this process may not switch: it is not root and lacks CAP_SETUID or CAP_SETGID
    kUnknownAccount,  ///< no such account in the account database
    kFailed,          ///< a step failed or did not hold: `step` says which, `error` its errno (0 for none)
  };
  End end = End::kSwitched;
  const char* step = "";
  int error = 0;
};

/// Switches this process to the account `account` (a name, or a numeric uid that has an entry
/// in the account database): its supplementary groups from the database (initgroups), then its
/// gid, then its uid (real, effective and saved), every capability dropped from the effective,
/// permitted, inheritable and ambient sets, and no_new_privs set. Then checks that it holds:
/// the ids are the account's, no capability is left, and getting uid 0 back fails. The
/// environment is then the account's own: HOME, USER, LOGNAME and SHELL from its entry, PATH and
/// the locale's variables (LANG, LANGUAGE, LC_*) kept, nothing else. On kFailed the process may
/// be half switched and must not go on; on the other ends nothing was changed.
AccountSwitch SwitchToAccount(const std::string& account);

}  // namespace engine
