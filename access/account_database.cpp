#include "access/account_database.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>

namespace engine {
namespace {

// The most buffer one entry may need: past it the entry is taken as unreadable.
constexpr std::size_t kLargestEntry = std::size_t{1} << 24;

// Whether `error`, from a get*_r lookup, means only that there is no such entry: the C library
// documents 0, ENOENT, ESRCH, EBADF and EPERM for it.
bool MeansNoEntry(int error) {
  return error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM;
}

// Runs the get*_r lookup `lookup(entry, buffer, size, found)` with a buffer grown while it is too
// small, and hands the entry found to `take` while the buffer its texts point into still lives;
// 0 (whether or not there was an entry), else the errno.
template <class Entry, class Lookup, class Take>
int Look(Lookup&& lookup, Take&& take) {
  std::vector<char> buffer(16384);
  for (;;) {
    Entry record;
    Entry* found = nullptr;
    const int error = lookup(&record, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < kLargestEntry) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (found) {
      take(*found);
      return 0;
    }
    return MeansNoEntry(error) ? 0 : error;
  }
}

// The account found by `lookup`, copied out.
template <class Lookup>
int UserBy(Lookup&& lookup, std::optional<AccountEntry>* entry) {
  entry->reset();
  return Look<passwd>(lookup, [&](const passwd& found) {
    *entry = AccountEntry{found.pw_name, found.pw_dir, found.pw_shell, found.pw_uid, found.pw_gid};
  });
}

class SystemAccountDatabase final : public AccountDatabase {
 public:
  int UserNamed(const std::string& name, std::optional<AccountEntry>* entry) const override {
    return UserBy([&](passwd* record, char* buffer, std::size_t size,
                      passwd** found) { return getpwnam_r(name.c_str(), record, buffer, size, found); },
                  entry);
  }

  int UserWithId(uid_t uid, std::optional<AccountEntry>* entry) const override {
    return UserBy([&](passwd* record, char* buffer, std::size_t size,
                      passwd** found) { return getpwuid_r(uid, record, buffer, size, found); },
                  entry);
  }

  int GroupNamed(const std::string& name, std::optional<gid_t>* gid) const override {
    gid->reset();
    return Look<group>([&](group* entry, char* buffer, std::size_t size,
                           group** result) { return getgrnam_r(name.c_str(), entry, buffer, size, result); },
                       [&](const group& found) { *gid = found.gr_gid; });
  }

  int GroupsOf(const std::string& name, gid_t gid, std::vector<gid_t>* groups) const override {
    groups->assign(64, 0);
    for (;;) {
      int count = static_cast<int>(groups->size());
      errno = 0;
      if (getgrouplist(name.c_str(), gid, groups->data(), &count) >= 0) {
        groups->resize(static_cast<std::size_t>(count));
        std::sort(groups->begin(), groups->end());
        groups->erase(std::unique(groups->begin(), groups->end()), groups->end());
        return 0;
      }
      // Too small: `count` now says how many there are.
      if (count <= static_cast<int>(groups->size()) || count > 1 << 20) return errno != 0 ? errno : ENOMEM;
      groups->assign(static_cast<std::size_t>(count), 0);
    }
  }
};

}  // namespace

const AccountDatabase& SystemAccounts() {
  static const SystemAccountDatabase database;
  return database;
}

}  // namespace engine
