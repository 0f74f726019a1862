// Which account --as USER[:GROUP] names, and who a process with given ids is to be.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/account_database.h"

namespace engine {

/// The ids a process is to take, and the environment it is to get.
struct AccountTarget {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;        ///< the supplementary groups, sorted
  std::optional<std::string> name;  ///< the account's name (USER, LOGNAME): none for a uid with no entry
  std::string home = "/";           ///< HOME
  std::optional<std::string> shell;  ///< SHELL: none for a uid with no entry
};

/// What a name or a number for --as resolved to.
struct AccountResolution {
  enum class End {
    kResolved,      ///< `target` is who to become
    kUnknownUser,   ///< USER is no account's name, and no uid (`unknown` is USER)
    kUnknownGroup,  ///< GROUP is no group's name, and no gid (`unknown` is GROUP)
    kFailed,        ///< the database could not answer: `error` is its errno
  };
  End end = End::kResolved;
  AccountTarget target;
  std::string unknown;
  bool past_largest = false;  ///< `unknown` is a number no id can be (4294967295 or more)
  int error = 0;
};

/// Resolves `account`, "USER" or "USER:GROUP" (split at its first ':'), as chown(1) and
/// setpriv(1) do: USER is an account's name first, then a uid; GROUP a group's name first, then
/// a gid. A number is its decimal digits alone, below 4294967295 ((uid_t)-1 means "no change" to
/// the kernel, and a larger one would wrap round to another id). An account found: its uid, its
/// group unless GROUP is given, and the groups that list it (with that group, as initgroups(3)),
/// its name, home and shell. A uid with no entry is taken as given: the gid of the same number
/// unless GROUP is given (never root's group by default), no supplementary groups, HOME "/", no
/// name or shell.
AccountResolution ResolveAccount(const AccountDatabase& database, std::string_view account);

/// Who a process with the ids `uid`, `gid` and `groups` is to be: those ids, with the name, home
/// and shell of the account whose uid it is, as --as with that uid would give; HOME "/" and no
/// name or shell when none is. kFailed when the database could not answer.
AccountResolution TargetOfIds(const AccountDatabase& database, uid_t uid, gid_t gid, std::vector<gid_t> groups);

}  // namespace engine
