// The account and group databases, as --as reads them: the system's, or a test's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace engine {

/// One entry of the account database, copied out of the database's buffers.
struct AccountEntry {
  std::string name, home, shell;
  uid_t uid = 0;
  gid_t gid = 0;
};

/// Looks accounts and groups up by name and by number. Each lookup returns 0 with what it found
/// (none when there is no such entry), or the errno of a database that could not answer, so a
/// failed lookup is never taken for a missing entry.
class AccountDatabase {
 public:
  virtual ~AccountDatabase() = default;
  /// The account named `name`.
  virtual int UserNamed(const std::string& name, std::optional<AccountEntry>* entry) const = 0;
  /// The account whose uid is `uid`.
  virtual int UserWithId(uid_t uid, std::optional<AccountEntry>* entry) const = 0;
  /// The gid of the group named `name`.
  virtual int GroupNamed(const std::string& name, std::optional<gid_t>* gid) const = 0;
  /// The supplementary groups of the account `name` with `gid` as its group: the groups that
  /// list it as a member, and `gid` (as initgroups(3) sets them), sorted.
  virtual int GroupsOf(const std::string& name, gid_t gid, std::vector<gid_t>* groups) const = 0;
};

/// The system's databases, through the C library's name service (getpwnam_r and the like).
const AccountDatabase& SystemAccounts();

}  // namespace engine
