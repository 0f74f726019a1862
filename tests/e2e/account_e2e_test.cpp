// --as: the probe as another account, from the real binary started as root.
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
       "storage-probe: --as needs root, or the capabilities CAP_SETUID and CAP_SETGID, to switch accounts\n"
       "Try 'storage-probe --help' for more information.\n"},
      {"an unknown name", {"--as", "no-such-account", "--expect", "-"}, false,
       "storage-probe: --as: no account 'no-such-account' in the account database\n"
       "Try 'storage-probe --help' for more information.\n"},
      {"a uid without an entry", {"--as", "4000000000", "--json"}, false,
       "storage-probe: --as: no account '4000000000' in the account database\n"
       "Try 'storage-probe --help' for more information.\n"},
      {"a uid past what uid_t holds, which would wrap round to root", {"--as", "4294967296", "--json"}, false,
       "storage-probe: --as: no account '4294967296' in the account database\n"
       "Try 'storage-probe --help' for more information.\n"},
      {"no account", {"--as"}, false,
       "storage-probe: option '--as' requires an argument\nTry 'storage-probe --help' for more information.\n"},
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

}  // namespace
