// Which account --as names, on a database of the test's own, as any user: a name first, then a
// number, for the account and for its group; a uid with no entry taken as given.
#include "access/account_resolution.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

namespace {

using engine::AccountDatabase;
using engine::AccountEntry;
using End = engine::AccountResolution::End;

// A database of a few entries: an account named by digits, whose uid is another number, and a
// group named by digits, whose gid is another number, among ordinary ones.
class FakeAccounts final : public AccountDatabase {
 public:
  std::map<std::string, AccountEntry> users{
      {"alice", {"alice", "/home/alice", "/bin/sh", 1000, 1000}},
      {"4402", {"4402", "/home/digits", "/bin/bash", 5000, 5000}},
      {"nobody", {"nobody", "/nonexistent", "/usr/sbin/nologin", 65534, 65534}},
  };
  std::map<std::string, gid_t> groups{{"nogroup", 65534}, {"staff", 50}, {"4403", 7000}};
  // The groups each account is listed in, besides the one it is given.
  std::map<std::string, std::vector<gid_t>> members{{"alice", {50, 27}}};
  int error = 0;  // the errno every lookup fails with, 0 for none

  // A lookup that fails finds nothing, as the C library's does.
  int UserNamed(const std::string& name, std::optional<AccountEntry>* entry) const override {
    const auto found = users.find(name);
    *entry = found == users.end() || error ? std::nullopt : std::optional(found->second);
    return error;
  }
  int UserWithId(uid_t uid, std::optional<AccountEntry>* entry) const override {
    entry->reset();
    for (const auto& [name, user] : users) {
      if (user.uid == uid && !error) *entry = user;
    }
    return error;
  }
  int GroupNamed(const std::string& name, std::optional<gid_t>* gid) const override {
    const auto found = groups.find(name);
    *gid = found == groups.end() || error ? std::nullopt : std::optional(found->second);
    return error;
  }
  int GroupsOf(const std::string& name, gid_t gid, std::vector<gid_t>* list) const override {
    const auto found = members.find(name);
    *list = found == members.end() ? std::vector<gid_t>{} : found->second;
    list->push_back(gid);
    std::sort(list->begin(), list->end());
    return error;
  }
};

// A resolution on one line: "uid U gid G groups [..] name N home H shell S", or why not.
std::string Shown(const engine::AccountResolution& resolution) {
  switch (resolution.end) {
    case End::kUnknownUser: return "unknown user '" + resolution.unknown + (resolution.past_largest ? "' too large" : "'");
    case End::kUnknownGroup:
      return "unknown group '" + resolution.unknown + (resolution.past_largest ? "' too large" : "'");
    case End::kFailed: return "failed " + std::to_string(resolution.error);
    case End::kResolved: break;
  }
  const engine::AccountTarget& target = resolution.target;
  std::string groups;
  for (const gid_t group : target.groups) groups += (groups.empty() ? "" : " ") + std::to_string(group);
  return "uid " + std::to_string(target.uid) + " gid " + std::to_string(target.gid) + " groups [" + groups +
         "] name " + target.name.value_or("-") + " home " + target.home + " shell " + target.shell.value_or("-");
}

TEST(AccountResolution, ANameFirstThenANumberForTheAccountAndItsGroup) {
  const FakeAccounts accounts;
  const struct {
    const char* given;
    std::string resolved;
  } cases[] = {
      {"alice", "uid 1000 gid 1000 groups [27 50 1000] name alice home /home/alice shell /bin/sh"},
      // The account named 4402 is taken, not the uid 4402.
      {"4402", "uid 5000 gid 5000 groups [5000] name 4402 home /home/digits shell /bin/bash"},
      // A uid with an entry is that account, as its name is.
      {"1000", "uid 1000 gid 1000 groups [27 50 1000] name alice home /home/alice shell /bin/sh"},
      {"0065534", "uid 65534 gid 65534 groups [65534] name nobody home /nonexistent shell /usr/sbin/nologin"},
      // A uid with no entry is taken as given: its own number as gid, no groups, HOME /.
      {"4242", "uid 4242 gid 4242 groups [] name - home / shell -"},
      {"0", "uid 0 gid 0 groups [] name - home / shell -"},
      {"4294967294", "uid 4294967294 gid 4294967294 groups [] name - home / shell -"},
      // GROUP in place of the account's own group, a name first, then a number.
      {"4242:nogroup", "uid 4242 gid 65534 groups [] name - home / shell -"},
      {"4242:4403", "uid 4242 gid 7000 groups [] name - home / shell -"},
      {"4242:123", "uid 4242 gid 123 groups [] name - home / shell -"},
      {"4242:0", "uid 4242 gid 0 groups [] name - home / shell -"},
      {"alice:nogroup", "uid 1000 gid 65534 groups [27 50 65534] name alice home /home/alice shell /bin/sh"},
      // Nothing by that name, and no number (or one no id can be: it would wrap round).
      {"no-such", "unknown user 'no-such'"},
      {"-1", "unknown user '-1'"},
      {"+4242", "unknown user '+4242'"},
      {"4294967295", "unknown user '4294967295' too large"},
      {"4294967296", "unknown user '4294967296' too large"},
      {"99999999999999999999999", "unknown user '99999999999999999999999' too large"},
      {"4242:no-such", "unknown group 'no-such'"},
      {"4242:4294967296", "unknown group '4294967296' too large"},
      {"no-such:nogroup", "unknown user 'no-such'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(engine::ResolveAccount(accounts, c.given)), c.resolved) << c.given;
  }
}

// A database that cannot answer is never taken as one without the entry: the number is not
// used in the name's place.
TEST(AccountResolution, ADatabaseThatCannotAnswerFails) {
  FakeAccounts accounts;
  accounts.error = EIO;
  for (const char* given : {"alice", "4402", "4242", "4242:nogroup"}) {
    EXPECT_EQ(Shown(engine::ResolveAccount(accounts, given)), "failed " + std::to_string(EIO)) << given;
  }
}

// The ids a run recorded are taken as they are, with the environment of the account whose uid
// it is, or HOME / when none is.
TEST(AccountResolution, RecordedIdsAreTakenWithTheirAccountsEnvironment) {
  const FakeAccounts accounts;
  EXPECT_EQ(Shown(engine::TargetOfIds(accounts, 65534, 65534, {65534})),
            "uid 65534 gid 65534 groups [65534] name nobody home /nonexistent shell /usr/sbin/nologin");
  EXPECT_EQ(Shown(engine::TargetOfIds(accounts, 1000, 65534, {1000, 4, 27})),
            "uid 1000 gid 65534 groups [4 27 1000] name alice home /home/alice shell /bin/sh");
  EXPECT_EQ(Shown(engine::TargetOfIds(accounts, 4242, 4242, {})), "uid 4242 gid 4242 groups [] name - home / shell -");
}

}  // namespace
