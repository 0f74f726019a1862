// --as: the probe as another account, from the real binary started as root.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// The report's "process" ids, as the report writes them.
std::string ProcessIds(unsigned uid, unsigned gid, const std::string& groups) {
  return "  \"process\": {\n    \"uid\": " + std::to_string(uid) + ",\n    \"gid\": " + std::to_string(gid) +
         ",\n    \"groups\": [" + groups + "],\n    \"capabilities\": [],\n    \"no_new_privs\": true,\n";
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
    EXPECT_NE(report.output.find(ProcessIds(uid, row.gid, "")), std::string::npos) << report.output;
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
  EXPECT_NE(by_name.output.find(ProcessIds(uid, uid, std::to_string(uid))), std::string::npos) << by_name.output;
  const RunResult by_uid = run(std::to_string(uid));
  EXPECT_EQ(by_uid.exit_status, 0) << by_uid.errors;
  EXPECT_EQ(by_uid.output, by_name.output);
  EXPECT_EQ(ScratchDir::ReadFile("/etc/passwd").find(std::to_string(named) + ":x:"), std::string::npos)
      << "the machine's own /etc/passwd is left as it was";
}

}  // namespace
