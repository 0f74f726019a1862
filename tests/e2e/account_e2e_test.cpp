// --as: the probe as another account, from the real binary started as root.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/doubles/skip_for.h"
#include "tests/e2e/probe_fixture.h"

namespace {

class AccountE2eTest : public ProbeFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "only root may switch accounts");
  }
};

// Root's run as nobody answers as nobody's own run does, in nobody's own environment: a file of
// mode 000 that root reads by capability is refused, root's HOME and the location variables are
// gone, and a policy only root may read was read before the switch.
TEST_F(AccountE2eTest, ARunAsAnotherAccountAnswersAsThatAccountsOwnRun) {
  const std::string closed = scratch_.MakeFile("closed", "root reads this by capability");
  chmod(closed.c_str(), 0000);
  const std::string policy = scratch_.MakeFile("policy.txt", "deny read " + closed + "\nallow read /etc/hostname\n");
  chmod(policy.c_str(), 0600);
  const std::string binary = BinaryForAnyUser();
  chmod(scratch_.path().c_str(), 0755);

  RunOptions as_root;  // root's environment, locations set by hand among it
  as_root.environment = Environment({{"TMPDIR", "/root"}, {"XDG_MUSIC_DIR", "/root"}, {"LANG", "C.UTF-8"}});
  as_root.arguments = {"--as", "nobody", "--summary", closed, "/root"};
  RunOptions own;  // nobody's own run, with what its login would give it
  own.environment = {"HOME=/nonexistent", "USER=nobody", "LOGNAME=nobody", "SHELL=/usr/sbin/nologin",
                     "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  own.arguments = {"--summary", closed, "/root"};
  own.drop_root = true;
  const RunResult switched = RunProgram(binary, as_root);
  const RunResult nobody = RunProgram(binary, own);
  EXPECT_EQ(switched.exit_status, 0) << switched.errors;
  EXPECT_EQ(switched.output, nobody.output);
  const std::size_t line = switched.output.find("\npath           - . -  EACCES/permissions ");
  EXPECT_LT(line, switched.output.find(closed)) << switched.output;
  EXPECT_EQ(switched.output.find('\n', line + 1), switched.output.find(closed) + closed.size()) << switched.output;
  EXPECT_NE(switched.output.find("/nonexistent\n"), std::string::npos) << "the account's own HOME";

  as_root.arguments = {"--as=65534", "--expect", policy};
  const RunResult verdict = RunProgram(binary, as_root);
  EXPECT_EQ(verdict.exit_status, 0) << verdict.errors;
  EXPECT_EQ(verdict.output, "2 held\n");
}

// Only a process that may switch accounts can, and only to an account that exists: anything
// else is a usage error, said before anything is probed.
TEST_F(AccountE2eTest, ASwitchThatCannotBeMadeIsAUsageError) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool as_nobody;
    std::string errors;
  } rows[] = {
      {"not root", {"--as", "root", "--summary"}, true,
       "storage-probe: --as needs the capabilities CAP_SETUID and CAP_SETGID (root's, unless they were dropped) to "
       "switch accounts\nTry 'storage-probe --help' for more information.\n"},
      {"an unknown name", {"--as", "no-such-account", "--expect", "-"}, false,
       "storage-probe: --as: no account 'no-such-account' in the account database, and it is no uid\n"
       "Try 'storage-probe --help' for more information.\n"},
      {"a uid past what uid_t holds, which would wrap round to root", {"--as", "4294967296", "--json"}, false,
       "storage-probe: --as: no account '4294967296' in the account database, and no uid is that large (the "
       "largest is 4294967294)\nTry 'storage-probe --help' for more information.\n"},
      {"(uid_t)-1, which means no change", {"--as", "4294967295", "--json"}, false,
       "storage-probe: --as: no account '4294967295' in the account database, and no uid is that large (the "
       "largest is 4294967294)\nTry 'storage-probe --help' for more information.\n"},
      {"an unknown group", {"--as", "nobody:no-such-group", "--json"}, false,
       "storage-probe: --as: no group 'no-such-group' in the group database, and it is no gid\n"
       "Try 'storage-probe --help' for more information.\n"},
      {"a gid past what gid_t holds", {"--as", "nobody:4294967296", "--json"}, false,
       "storage-probe: --as: no group '4294967296' in the group database, and no gid is that large (the "
       "largest is 4294967294)\nTry 'storage-probe --help' for more information.\n"},
      {"no account", {"--as"}, false,
       "storage-probe: option '--as' requires an argument\nTry 'storage-probe --help' for more information.\n"},
      {"no user before the group", {"--as", ":nogroup", "--json"}, false,
       "storage-probe: invalid argument ':nogroup' for '--as'\nTry 'storage-probe --help' for more information.\n"},
      {"no group after the ':'", {"--as", "nobody:", "--json"}, false,
       "storage-probe: invalid argument 'nobody:' for '--as'\nTry 'storage-probe --help' for more information.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunOptions options;
    options.environment = Environment();
    options.arguments = row.arguments;
    options.input = "allow read /\n";
    options.drop_root = row.as_nobody;
    const RunResult result = RunProgram(BinaryForAnyUser(), options);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, row.errors);
  }
}

// The first id from 4242 up that is neither a uid nor a gid of an entry, nor the name of an
// account or a group: an id as a container gives a process without an entry.
unsigned FreeId(unsigned from = 4242) {
  for (unsigned id = from;; ++id) {
    const std::string name = std::to_string(id);
    if (!getpwuid(id) && !getgrgid(id) && !getpwnam(name.c_str()) && !getgrnam(name.c_str())) return id;
  }
}

// The ids a switched process has: `uid`, `gid` and `groups`, no capability, no_new_privs set.
nlohmann::json ProcessIds(unsigned uid, unsigned gid, const std::vector<unsigned>& groups) {
  return {{"uid", uid}, {"gid", gid}, {"groups", groups}, {"capabilities", nlohmann::json::array()},
          {"no_new_privs", true}};
}

// The members of ProcessIds in the "process" member of `report`, read by parsing it; null when
// the report is no JSON or has no such member.
nlohmann::json ReportedIds(const std::string& report) {
  const nlohmann::json parsed = nlohmann::json::parse(report, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("process") || !parsed["process"].is_object()) return nullptr;
  nlohmann::json ids = nlohmann::json::object();
  for (const char* name : {"uid", "gid", "groups", "capabilities", "no_new_privs"}) {
    ids[name] = parsed["process"].value(name, nlohmann::json());
  }
  return ids;
}

// A uid with no entry is taken as given: the gid of the same number unless a group is named (a
// name first, then a number), no supplementary groups, HOME "/"; the report's "process" says
// what the run had.
TEST_F(AccountE2eTest, AUidWithNoEntryIsTakenAsGiven) {
  const unsigned uid = FreeId();
  const unsigned gid = FreeId(uid + 1);
  const group* nogroup = getgrnam("nogroup");
  ASSERT_NE(nogroup, nullptr) << "Debian's group nogroup";
  const struct {
    std::string as;
    unsigned gid;
  } rows[] = {
      {std::to_string(uid), uid},
      {std::to_string(uid) + ":nogroup", nogroup->gr_gid},
      {std::to_string(uid) + ":" + std::to_string(gid), gid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.as);
    RunOptions options;
    options.environment = Environment();
    options.arguments = {"--as", row.as, "--json", "--given-only"};
    const RunResult report = RunProgram(BinaryForAnyUser(), options);
    EXPECT_EQ(report.exit_status, 0) << report.errors;
    EXPECT_EQ(ReportedIds(report.output), ProcessIds(uid, row.gid, {})) << report.output;
  }
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"--as", std::to_string(uid), "--summary"};
  const RunResult summary = RunProgram(BinaryForAnyUser(), options);
  EXPECT_EQ(summary.exit_status, 0) << summary.errors;
  const std::size_t profile = summary.output.find("\nprofile ");
  ASSERT_NE(profile, std::string::npos) << summary.output;
  EXPECT_EQ(summary.output.substr(summary.output.find('\n', profile + 1) - 2), " /\n") << "HOME is /";
}

// An account named by digits is taken by its name, not as the uid those digits make, as chown
// and setpriv take it; its uid is then an account too. The entry is added to a copy of
// /etc/passwd bound over it in a mount namespace of the run's own.
TEST_F(AccountE2eTest, AnAccountNamedByDigitsIsTakenByItsName) {
  const unsigned named = FreeId();
  const unsigned uid = FreeId(named + 1);
  const std::string passwd =
      scratch_.MakeFile("passwd", ScratchDir::ReadFile("/etc/passwd") + std::to_string(named) + ":x:" +
                                      std::to_string(uid) + ":" + std::to_string(uid) + "::/home/digits:/bin/sh\n");
  chmod(passwd.c_str(), 0644);
  const auto run = [&](const std::string& as) {
    RunOptions options;
    options.environment = Environment();
    options.wrapper = {"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c",
                       "mount --bind \"$0\" /etc/passwd && exec \"$@\"", passwd};
    options.arguments = {"--as", as, "--json", "--given-only"};
    return RunProgram(BinaryForAnyUser(), options);
  };
  const RunResult by_name = run(std::to_string(named));
  if (by_name.errors.find("unshare") != std::string::npos) SKIP_FOR(Precondition::kNamespaces, by_name.errors);
  EXPECT_EQ(by_name.exit_status, 0) << by_name.errors;
  EXPECT_EQ(ReportedIds(by_name.output), ProcessIds(uid, uid, {uid})) << by_name.output;
  const RunResult by_uid = run(std::to_string(uid));
  EXPECT_EQ(by_uid.exit_status, 0) << by_uid.errors;
  EXPECT_EQ(by_uid.output, by_name.output);
  EXPECT_EQ(ScratchDir::ReadFile("/etc/passwd").find(std::to_string(named) + ":x:"), std::string::npos)
      << "the machine's own /etc/passwd is left as it was";
}

// The account's own groups replace those of the process that switches: a file that a group
// may read (root's, of group G, mode 640) is refused as nobody, who is not in G, even when the run
// as root holds G, as nobody holding G would read it. The report says nobody's own groups, and
// no_new_privs set: the switched process can gain nothing back by running a program.
TEST_F(AccountE2eTest, TheAccountsGroupsReplaceThoseOfTheProcessThatSwitches) {
  const unsigned group = FreeId();  // a gid no entry names: no account is in it
  const std::string shared = scratch_.MakeFile("shared", "for the group alone");
  ASSERT_EQ(chown(shared.c_str(), 0, group), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
  const std::string policy = scratch_.MakeFile("policy.txt", "deny read " + shared + "\n");
  chmod(policy.c_str(), 0644);
  chmod(scratch_.path().c_str(), 0755);
  const std::string holding = "--groups=" + std::to_string(group);
  const struct {
    const char* what;
    std::vector<std::string> wrapper;
    std::vector<std::string> as;
    int status;
    std::string output;
  } rows[] = {
      {"root holding the group, as nobody", {"/usr/bin/setpriv", holding}, {"--as", "nobody"}, 0, "1 held\n"},
      {"nobody holding the group", {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", holding}, {}, 1,
       "broken: deny read " + shared + ": it was read\n0 held, 1 broken\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunOptions options;
    options.environment = Environment();
    options.wrapper = row.wrapper;
    options.arguments = row.as;
    options.arguments.insert(options.arguments.end(), {"--expect", policy});
    const RunResult result = RunProgram(BinaryForAnyUser(), options);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(result.exit_status, row.status);
  }

  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  ASSERT_GE(getgrouplist("nobody", nobody->pw_gid, groups.data(), &count), 0);
  std::vector<unsigned> own(groups.begin(), groups.begin() + count);
  std::sort(own.begin(), own.end());
  RunOptions options;
  options.environment = Environment();
  options.wrapper = {"/usr/bin/setpriv", holding};
  options.arguments = {"--as", "nobody", "--json", "--given-only"};
  const RunResult report = RunProgram(BinaryForAnyUser(), options);
  EXPECT_EQ(report.exit_status, 0) << report.errors;
  EXPECT_EQ(ReportedIds(report.output), ProcessIds(nobody->pw_uid, nobody->pw_gid, own)) << report.output;
}

}  // namespace
