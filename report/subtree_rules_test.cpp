// Rules over trees on the fake host calls: which rule decides each object and right, what is
// tried, and that each tree is walked once.
#include "report/subtree_rules.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "access/path_access.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

Object Folder(std::vector<std::pair<std::string, unsigned char>> entries) {
  Object object;
  object.entries = std::move(entries);
  return object;
}
Object OfMode(mode_t mode) {
  Object object;
  object.mode = mode;
  return object;
}

// /t holds a workspace with a file that cannot be written, a folder and a file that leak, a
// file that is refused, a FIFO and a link. /t itself cannot be written.
void Tree(ScriptedHostCalls& h) {
  h.Put("/", Folder({{"t", DT_DIR}}));
  h.Put("/t", Folder({{"ws", DT_DIR}, {"out", DT_DIR}, {"fifo", DT_FIFO}, {"lnk", DT_LNK}}));
  h.Put("/t/ws", Folder({{"ro", DT_REG}, {"sub", DT_DIR}}));
  h.Put("/t/ws/ro", OfMode(S_IFREG | 0444));
  h.Put("/t/ws/sub", Folder({}));
  h.Put("/t/out", Folder({{"leak", DT_REG}, {"secret", DT_REG}}));
  h.Put("/t/out/leak", OfMode(S_IFREG | 0666));
  h.Put("/t/out/secret", OfMode(S_IFREG | 0600));
  h.Put("/t/fifo", OfMode(S_IFIFO | 0666));
  h.Put("/t/lnk", OfMode(S_IFLNK | 0777));
  h.Fail("openat /t/. TMPFILE", EACCES);
  h.Fail("openat /proc/self/fd/{/t/ws/ro} WRONLY", EACCES);
  h.Fail("openat /proc/self/fd/{/t/out/secret} RDONLY", EACCES);
  h.Fail("openat /proc/self/fd/{/t/out/secret} WRONLY", EACCES);
}

std::vector<Expectation> Policy(const std::wstring& text) {
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  EXPECT_TRUE(ParseExpectations(text, L"/home/u", &expectations, &errors));
  return expectations;
}

// Each judgement as "OBJECT RIGHT LINE held|broken: WHY", in the order made. Exact-path rules
// are tried as one path is, and decide their objects.
std::vector<std::string> Judgements(ScriptedHostCalls& host, const std::vector<Expectation>& policy) {
  std::vector<RuleTree> trees;
  std::vector<RepeatedRule> repeated;
  EXPECT_TRUE(FindRuleTrees(host, policy, &trees, &repeated));
  DecidedObjects decided;
  for (const Expectation& rule : policy) {
    if (rule.subtree) continue;
    const std::string path(rule.tried.begin(), rule.tried.end());
    if (const auto id = engine::TryPath(host, path, engine::Rights{}).id) decided.insert({*id, rule.right});
  }
  std::vector<std::string> lines;
  JudgeRuleTrees(host, trees, policy, decided, [&](const TreeJudgement& judgement) {
    const std::wstring why = judgement.verdict.why;
    lines.push_back(std::string(judgement.object) + " " +
                    (judgement.right == Right::kRead ? "read" : judgement.right == Right::kList ? "list" : "write") +
                    " " + std::to_string(policy[judgement.rule].line) +
                    (judgement.verdict.held ? " held: " : " broken: ") + std::string(why.begin(), why.end()));
  });
  return lines;
}

TEST(SubtreeRules, TheDeepestRootDecidesAndAnAllowedTreeIsExemptBelowItsRoot) {
  const struct {
    const char* what;
    const wchar_t* policy;
    std::vector<std::string> judgements;
  } cases[] = {
      {"nothing writable but the workspace", L"deny write /t/**\nallow write /t/ws/**",
       {"/t write 1 held: EACCES", "/t/out write 1 broken: it could be written",
        "/t/out/leak write 1 broken: it could be written", "/t/out/secret write 1 held: EACCES",
        "/t/ws write 2 held: it could be written"}},
      {"an exact rule decides its object", L"deny write /t/**\nallow write /t/ws/**\nallow write /t/out/leak",
       {"/t write 1 held: EACCES", "/t/out write 1 broken: it could be written",
        "/t/out/secret write 1 held: EACCES", "/t/ws write 2 held: it could be written"}},
      {"a deeper deny inside an allowed tree", L"allow read /t/**\ndeny read /t/out/**",
       {"/t read 1 held: it was read", "/t/out read 2 broken: it was read", "/t/out/leak read 2 broken: it was read",
        "/t/out/secret read 2 held: EACCES"}},
      {"a tree inside another, written first, walked as part of it", L"deny list /t/out/**\ndeny list /t/**",
       {"/t list 2 broken: it was listed", "/t/out list 1 broken: it was listed",
        "/t/ws list 2 broken: it was listed", "/t/ws/sub list 2 broken: it was listed"}},
      {"a root not reached is judged as one path", L"deny read /gone/**\nallow write /gone/**",
       {"/gone read 1 held: hidden: ENOENT", "/gone write 2 broken: unknown: ENOENT: No such file or directory"}},
      {"an allowed root is judged whatever it is", L"allow list /t/out/leak/**",
       {"/t/out/leak list 1 broken: unknown: not tried: only a folder has entries to list"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    Tree(host);
    EXPECT_EQ(Judgements(host, Policy(c.policy)), c.judgements);
    // Nothing is tried that no rule judges: no unnamed file in the allowed workspace, no write
    // of its files, no FIFO or link opened.
    EXPECT_FALSE(host.Asked("openat /t/ws/sub/. TMPFILE"));
    EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/t/ws/ro} WRONLY"));
    for (const std::string& line : host.Log()) {
      EXPECT_EQ(line.find("fifo}"), std::string::npos) << line;
      EXPECT_EQ(line.find("lnk}"), std::string::npos) << line;
    }
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// A folder that can be searched but not listed hides its names, not what they name: a "deny"
// deciding in it cannot be shown to hold. One that cannot be searched either hides all.
TEST(SubtreeRules, ADenyCannotHoldInAFolderThatHidesOnlyItsNames) {
  ScriptedHostCalls host;
  host.Put("/", Folder({{"t", DT_DIR}}));
  host.Put("/t", Folder({{"dim", DT_DIR}, {"shut", DT_DIR}}));
  host.Put("/t/dim", Folder({{"x", DT_REG}}));
  host.Put("/t/shut", Folder({{"x", DT_REG}}));
  host.Fail("openat /proc/self/fd/{/t/dim} RDONLY DIR", EACCES);
  host.Fail("openat /proc/self/fd/{/t/shut} RDONLY DIR", EACCES);
  host.Fail("openat /t/shut/. PATH DIR", EACCES);
  EXPECT_EQ(Judgements(host, Policy(L"deny read /t/**\nallow list /t/dim/**")),
            (std::vector<std::string>{
                "/t read 1 broken: it was read", "/t/dim read 1 held: EACCES", "/t/dim list 2 broken: EACCES",
                "/t/dim read 1 broken: unknown: what is in it cannot be told: its entries cannot be listed (EACCES), "
                "yet a name in it can be opened",
                "/t/shut read 1 held: EACCES"}));
}

// The same folder under two names, or in two files, is one tree: a right given it twice is
// refused before anything is tried.
TEST(SubtreeRules, ARightGivenTwiceToOneTreeIsRefusedBeforeAnythingIsTried) {
  ScriptedHostCalls host;
  Tree(host);
  Object same = Folder({});
  same.inode = 4242;
  host.Put("/t/ws", same);
  host.Put("/alias", same);
  std::vector<Expectation> policy = Policy(L"deny write /t/ws/**\nallow read /alias/**\n");
  std::vector<Expectation> other = Policy(L"allow write /alias/**\n");
  other[0].file = L"other";
  policy.push_back(other[0]);
  std::vector<RuleTree> trees;
  std::vector<RepeatedRule> repeated;
  EXPECT_FALSE(FindRuleTrees(host, policy, &trees, &repeated));
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].rule, 2u);
  EXPECT_EQ(repeated[0].what, L"this tree already has a rule for 'write', in :1");
  EXPECT_FALSE(host.Asked("openat /t/ws/. TMPFILE"));
}

}  // namespace
