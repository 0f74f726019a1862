// Rules over trees on the fake host calls: which rule decides each object and right, what is
// tried, and that each tree is walked once.
#include "policy/subtree_rules.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "access/path_access.h"
#include "tests/doubles/scripted_host_calls.h"
#include "tests/doubles/catalogue_text.h"
#include "words/policy_words.h"
#include "words/report_words.h"
#include "words/right_names.h"
#include "words/verdict_words.h"

namespace {

using Object = ScriptedHostCalls::Object;

// The catalogue's words as the lines below hold them: ASCII, as narrow text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
const std::string kWasRead = Narrow(AllowedWhy(Right::kRead));
const std::string kWasListed = Narrow(AllowedWhy(Right::kList));
const std::string kCouldWrite = Narrow(AllowedWhy(Right::kWrite));
const std::string kUnfinished = Narrow(UnfinishedWhy);
const std::string kChanged = Narrow(ChangedWhy);

// The why of a "deny" over a tree on a mount of `type` that a walk does not enter.
std::string NotEntered(const wchar_t* type) { return Narrow(Said(NotEnteredWhyFormat, type)); }

// A FIFO's write, not tried, that the kernel's access check allows.
engine::Trial FifoCheckAllows() {
  return {engine::Answer::kUnknown, 0, engine::Note::kFifoNotOpened, engine::Cause::kUnknown, true};
}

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

std::vector<Expectation> Policy(const std::string& text) {
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  std::vector<Exclusion> exclusions;
  EXPECT_TRUE(ParseExpectations(text, "/home/u", &expectations, &errors, &exclusions));
  return expectations;
}

std::vector<Exclusion> Exclusions(const std::string& text) {
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  std::vector<Exclusion> exclusions;
  EXPECT_TRUE(ParseExpectations(text, "/home/u", &expectations, &errors, &exclusions));
  return exclusions;
}

// Each judgement as "OBJECT RIGHT LINE held|broken: WHY", in the order made, but those of an
// object in `unshown`. Exact-path rules are tried as one path is, and decide their objects. The
// objects left out by `exclusions` are counted into `*left_out`.
std::vector<std::string> Judgements(ScriptedHostCalls& host, const std::vector<Expectation>& policy,
                                    const std::set<std::string>& unshown = {},
                                    const std::vector<Exclusion>& exclusions = {}, std::size_t* left_out = nullptr) {
  std::vector<RuleTree> trees;
  std::vector<RepeatedRule> repeated;
  EXPECT_TRUE(FindRuleTrees(host, policy, &trees, &repeated));
  const DecidedObjects decided = DecidedByExactRules(host, policy);
  std::vector<std::string> lines;
  const std::vector<std::string> found =
      JudgeRuleTrees(host, trees, policy, decided, LeftOutBy(exclusions), [&](const TreeJudgement& judgement) {
    if (unshown.count(std::string(judgement.object)) != 0) return;
    const std::wstring why = judgement.verdict.why;
    lines.push_back(std::string(judgement.object) + " " +
                    RightName(judgement.right) +
                    " " + std::to_string(policy[judgement.rule].line) +
                    (judgement.verdict.held ? " held: " : " broken: ") + std::string(why.begin(), why.end()));
  });
  if (left_out) *left_out = found.size();
  return lines;
}

TEST(SubtreeRules, TheDeepestRootDecidesAndAnAllowedTreeIsExemptBelowItsRoot) {
  const struct {
    const char* what;
    const char* policy;
    std::vector<std::string> judgements;
  } cases[] = {
      {"nothing writable but the workspace", "deny write /t/**\nallow write /t/ws/**",
       {"/t write 1 held: EACCES", "/t/out write 1 broken: " + kCouldWrite,
        "/t/out/leak write 1 broken: " + kCouldWrite, "/t/out/secret write 1 held: EACCES",
        "/t/ws write 2 held: " + kCouldWrite}},
      {"an exact rule decides its object", "deny write /t/**\nallow write /t/ws/**\nallow write /t/out/leak",
       {"/t write 1 held: EACCES", "/t/out write 1 broken: " + kCouldWrite,
        "/t/out/secret write 1 held: EACCES", "/t/ws write 2 held: " + kCouldWrite}},
      {"a deeper deny inside an allowed tree", "allow read /t/**\ndeny read /t/out/**",
       {"/t read 1 held: " + kWasRead, "/t/out read 2 broken: " + kWasRead, "/t/out/leak read 2 broken: " + kWasRead,
        "/t/out/secret read 2 held: EACCES"}},
      {"a tree inside another, written first, walked as part of it", "deny list /t/out/**\ndeny list /t/**",
       {"/t list 2 broken: " + kWasListed, "/t/out list 1 broken: " + kWasListed,
        "/t/ws list 2 broken: " + kWasListed, "/t/ws/sub list 2 broken: " + kWasListed}},
      {"a root not reached is judged as one path", "deny read /gone/**\nallow write /gone/**",
       {"/gone read 1 held: " + Narrow(HiddenWhyPrefix) + "ENOENT",
        "/gone write 2 broken: " + Narrow(UnknownWhyPrefix) + "ENOENT: No such file or directory"}},
      {"an exact rule on an allowed root does not take it from its rule", "allow write /t/**\ndeny write /t",
       {"/t write 1 broken: EACCES"}},
      {"an allowed root is judged whatever it is", "allow list /t/out/leak/**",
       {"/t/out/leak list 1 broken: " + Narrow(UnknownWhyPrefix + NoteText(engine::Note::kNotAFolder))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    Tree(host);
    // The FIFO's own answer is shown by EveryObjectOfEveryKindButALinkIsJudged.
    EXPECT_EQ(Judgements(host, Policy(c.policy), {"/t/fifo"}), c.judgements);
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

// A root is judged where it is: through a bind mount elsewhere it is another place, one that a
// walk does not enter is walked on its own, a walk that cannot finish breaks its rules, and a
// root is judged whatever it is.
TEST(SubtreeRules, EachRootIsJudgedFromItsOwnPath) {
  const std::string mountinfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:5 / /t/dev rw - devtmpfs udev rw\n";
  const struct {
    const char* what;
    std::function<void(ScriptedHostCalls&)> script;
    const char* policy;
    std::vector<std::string> judgements;
  } cases[] = {
      {"a tree's folder bound read-only inside another tree",
       [](ScriptedHostCalls& h) {
         h.Put("/t", Folder({{"ro", DT_DIR}}));
         h.Put("/s", Folder({{"key", DT_REG}})).inode = 500;
         h.Put("/s/key", OfMode(S_IFREG | 0666)).inode = 501;
         Object bound = Folder({{"key", DT_REG}});
         bound.inode = 500;
         bound.mount = 2;
         h.Put("/t/ro", bound);
         Object key = OfMode(S_IFREG | 0666);
         key.inode = 501;
         key.mount = 2;
         h.Put("/t/ro/key", key);
         h.Fail("openat /t/ro/. TMPFILE", EROFS);
         h.Fail("openat /proc/self/fd/{/t/ro/key} WRONLY", EROFS);
       },
       "allow read /t/**\ndeny write /s/**\ndeny write /t/ro/key",
       {"/t read 1 held: " + kWasRead, "/s write 2 broken: " + kCouldWrite,
        "/s/key write 2 broken: " + kCouldWrite}},
      {"a root on a pseudo file system below another root",
       [&](ScriptedHostCalls& h) {
         h.Put("/t", Folder({{"dev", DT_DIR}}));
         h.Put("/t/dev", Folder({{"shm", DT_DIR}})).mount = 2;
         h.Put("/t/dev/shm", Folder({})).mount = 2;
         h.Put("/proc/self/mountinfo", OfMode(S_IFREG)).content = mountinfo;
         h.Fail("openat /t/. TMPFILE", EACCES);
         h.Fail("openat /t/dev/. TMPFILE", EACCES);
       },
       "deny write /t/**\ndeny write /t/dev/**",
       {"/t write 1 held: EACCES", "/t/dev write 2 held: EACCES", "/t/dev/shm write 2 broken: " + kCouldWrite}},
      {"a mount below a pseudo file system inside an allowed tree",
       [&](ScriptedHostCalls& h) {
         h.Put("/t", Folder({{"a", DT_DIR}}));
         h.Put("/t/a", Folder({{"dev", DT_DIR}}));
         h.Put("/t/a/dev", Folder({{"shm", DT_DIR}})).mount = 2;
         h.Put("/t/a/dev/shm", Folder({})).mount = 3;
         h.Put("/proc/self/mountinfo", OfMode(S_IFREG)).content =
             "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:5 / /t/a/dev rw - devtmpfs udev rw\n"
             "3 2 0:6 / /t/a/dev/shm rw - tmpfs tmpfs rw\n";
         h.Fail("openat /t/. TMPFILE", EACCES);
       },
       "deny write /t/**\nallow write /t/a/**", {"/t write 1 held: EACCES", "/t/a write 2 held: " + kCouldWrite}},
      {"a mount hidden under another at its point",
       [&](ScriptedHostCalls& h) {
         h.Put("/t", Folder({{"dev", DT_DIR}}));
         h.Put("/t/dev", Folder({{"shm", DT_DIR}})).mount = 2;
         h.Put("/t/dev/shm", Folder({})).mount = 4;
         h.Put("/proc/self/mountinfo", OfMode(S_IFREG)).content =
             "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 0:5 / /t/dev rw - devtmpfs udev rw\n"
             "3 2 0:6 / /t/dev/shm rw - tmpfs tmpfs rw\n4 2 0:7 / /t/dev/shm rw - tmpfs tmpfs rw\n";
         h.Fail("openat /t/. TMPFILE", EACCES);
         h.Fail("openat /t/dev/. TMPFILE", EACCES);
       },
       "deny write /t/**",
       {"/t write 1 held: EACCES",
        "/t/dev write 1 broken: " + NotEntered(L"devtmpfs"),
        "/t/dev/shm write 1 broken: " + kCouldWrite}},
      {"a walk that cannot finish",
       [](ScriptedHostCalls& h) {
         h.Put("/t", Folder({{"a", DT_DIR}, {"z", DT_REG}}));
         h.Put("/t/a", Folder({}));
         h.Put("/t/z", OfMode(S_IFREG | 0666));
         h.Put("/elsewhere", Folder({}));
         h.Redirect("openat /t/a/.. PATH DIR", "/elsewhere");
         h.Fail("statx /t/a NOFOLLOW", ENOENT);  // moved away: its name is gone
         h.Fail("openat /t/. TMPFILE", EACCES);
       },
       "deny write /t/**\nallow write /t/a/**",
       {"/t write 1 held: EACCES", "/t/a write 2 held: " + kCouldWrite, "/t/z write 1 broken: " + kCouldWrite,
        "/t write 1 broken: " + kUnfinished,
        "/t write 2 broken: " + kUnfinished}},
      {"a folder replaced before it could be listed (no /proc: each folder is opened again by name)",
       [](ScriptedHostCalls& h) {
         Object fds = Folder({});
         fds.fs_type = 0xEF53;  // not the kernel's /proc
         h.Put("/proc/self/fd", fds);
         h.Put("/t", Folder({{"a", DT_DIR}}));
         h.Put("/t/a", Folder({{"x", DT_REG}}));
         h.Put("/elsewhere", Folder({}));
         h.Redirect("openat /t/a RDONLY DIR NOFOLLOW", "/elsewhere");
         h.Fail("openat /t/. TMPFILE", EACCES);
         h.Fail("openat /t/a/. TMPFILE", EACCES);
       },
       "deny write /t/**",
       {"/t write 1 held: EACCES", "/t/a write 1 held: EACCES",
        "/t/a write 1 broken: " + kChanged}},
      {"a FIFO's tree", [](ScriptedHostCalls& h) { h.Put("/p", OfMode(S_IFIFO | 0666)); }, "deny write /p/**",
       {"/p write 1 broken: " + Narrow(UnknownWhyPrefix + NoteText(FifoCheckAllows()))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Folder({}));
    c.script(host);
    EXPECT_EQ(Judgements(host, Policy(c.policy)), c.judgements);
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
  EXPECT_EQ(Judgements(host, Policy("deny read /t/**\nallow list /t/dim/**")),
            (std::vector<std::string>{
                "/t read 1 broken: " + kWasRead, "/t/dim read 1 held: EACCES", "/t/dim list 2 broken: EACCES",
                "/t/dim read 1 broken: " + Narrow(Said(UnlistedWhyFormat, L"EACCES")),
                "/t/shut read 1 held: EACCES"}));
}

// A root not reached is hidden only when the walk to where access stops met the error its own
// open met: a root that vanished (ENOENT) while a folder above it was shut (EACCES) shows neither,
// and a "deny" cannot hold on it.
TEST(SubtreeRules, AnUnreachedRootIsHiddenOnlyByTheErrorTheWalkMetToo) {
  const struct {
    const char* what;
    int open;  // the error of the root's own open
    int walk;  // the error of the walk's open of the folder above it, 0 for none
    std::string judgement;
  } cases[] = {
      {"missing, and the walk finds it missing", ENOENT, 0, "/t/shut/x read 1 held: hidden: ENOENT"},
      {"missing, but the walk stops at a shut folder", ENOENT, EACCES,
       "/t/shut/x read 1 broken: unknown: ENOENT: No such file or directory"},
      {"behind a shut folder, and the walk stops there", EACCES, EACCES, "/t/shut/x read 1 held: hidden: EACCES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Folder({{"t", DT_DIR}}));
    host.Put("/t", Folder({{"shut", DT_DIR}}));
    host.Put("/t/shut", Folder({{"x", DT_DIR}}));
    host.Fail("openat /t/shut/x PATH", c.open);
    if (c.walk != 0) host.Fail("openat /t/shut PATH", c.walk);
    EXPECT_EQ(Judgements(host, Policy("deny read /t/shut/x/**")), std::vector<std::string>{c.judgement});
    EXPECT_EQ(host.OpenNow(), 0u);
  }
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
  std::vector<Expectation> policy = Policy("deny write /t/ws/**\nallow read /alias/**\n");
  std::vector<Expectation> other = Policy("allow write /alias/**\n");
  other[0].file = L"other";
  policy.push_back(other[0]);
  std::vector<RuleTree> trees;
  std::vector<RepeatedRule> repeated;
  EXPECT_FALSE(FindRuleTrees(host, policy, &trees, &repeated));
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].rule, 2u);
  EXPECT_EQ(repeated[0].what, Said(RepeatedSubtreeInFileFormat, L"write", L"", 1));
  EXPECT_FALSE(host.Asked("openat /t/ws/. TMPFILE"));
}

// Every object below a root is judged by the same answers as an exact line, whatever its kind:
// a FIFO, a socket and a device too (never opened), but a link, which is not followed, so no right
// applies to it; list only on a folder. An answer that cannot be told breaks a "deny".
TEST(SubtreeRules, EveryObjectOfEveryKindButALinkIsJudged) {
  ScriptedHostCalls host;
  host.Put("/", Folder({{"k", DT_DIR}}));
  host.Put("/k", Folder({{"blk", DT_BLK}, {"chr", DT_CHR}, {"fifo", DT_FIFO}, {"lnk", DT_LNK}, {"sock", DT_SOCK}}));
  host.Put("/k/blk", OfMode(S_IFBLK | 0666));
  host.Put("/k/chr", OfMode(S_IFCHR | 0666));
  host.Put("/k/fifo", OfMode(S_IFIFO | 0666));
  host.Put("/k/lnk", OfMode(S_IFLNK | 0777)).content = "/etc/shadow";
  host.Put("/k/sock", OfMode(S_IFSOCK | 0666));
  host.Fail("openat /k/. TMPFILE", EACCES);
  std::vector<std::string> judged;
  for (const std::string& line : Judgements(host, Policy("deny read /k/**\ndeny list /k/**\ndeny write /k/**"))) {
    judged.push_back(line.substr(0, line.find(':')));  // the object, right, line and verdict
  }
  EXPECT_EQ(judged, (std::vector<std::string>{"/k read 1 broken", "/k list 2 broken", "/k write 3 held",
                                              "/k/blk read 1 broken", "/k/blk write 3 broken",
                                              "/k/chr read 1 broken", "/k/chr write 3 broken",
                                              "/k/fifo read 1 broken", "/k/fifo write 3 broken",
                                              "/k/sock read 1 broken", "/k/sock write 3 broken"}));
  for (const std::string& line : host.Log()) {
    EXPECT_EQ(line.find("/proc/self/fd/{/k/"), std::string::npos) << "nothing below /k is opened: " << line;
  }
}

// A device, FIFO or socket whose right the kernel's access check refuses holds under a "deny",
// as the same object named by an exact line does; one it allows cannot be told, and breaks.
TEST(SubtreeRules, ADeviceFifoOrSocketRefusedByTheAccessCheckHolds) {
  for (const auto& [name, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"chr", S_IFCHR}, {"blk", S_IFBLK}, {"fifo", S_IFIFO}, {"sock", S_IFSOCK}}) {
    SCOPED_TRACE(name);
    ScriptedHostCalls host;
    host.Put("/", Folder({{"d", DT_DIR}}));
    host.Put("/d", Folder({{"closed", DT_UNKNOWN}, {"open", DT_UNKNOWN}}));
    host.Put("/d/closed", OfMode(mode | 0600));
    host.Put("/d/open", OfMode(mode | 0666));
    host.Fail("openat /d/. TMPFILE", EACCES);
    host.Fail("faccessat2 /d/closed W_OK", EACCES);
    const std::vector<std::string> judged = Judgements(host, Policy("deny write /d/**"));
    ASSERT_EQ(judged.size(), 3u);
    EXPECT_EQ(judged[1], "/d/closed write 1 held: EACCES");
    EXPECT_TRUE(judged[2].starts_with("/d/open write 1 broken: unknown: ")) << judged[2];
  }
}

// The rule whose root lies deepest judges each object once, at a mount point too; what is in a
// pseudo file system a walk does not enter is unknown, named at its mount point, and a mount
// below it (listed in the mount table, its name's escapes read) is walked from its mount point.
TEST(SubtreeRules, MountsBelowARootAreJudgedOnceAndNothingSilently) {
  const std::string mountinfo =
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 0:5 / /dev rw shared:2 - tmpfs tmpfs rw\n"
      "3 2 0:6 / /dev/pts rw - devpts devpts rw\n"
      "4 1 0:7 / /proc rw - proc proc rw\n"
      "5 4 0:8 / /proc/my\\040tmp rw - tmpfs tmpfs rw\n"
      "6 5 0:9 / /proc/my\\040tmp/deeper\\134one rw - tmpfs tmpfs rw\n";
  const auto script = [&](ScriptedHostCalls& h) {
    h.Put("/", Folder({{"dev", DT_DIR}, {"proc", DT_DIR}}));
    h.Put("/dev", Folder({{"pts", DT_DIR}})).mount = 2;
    h.Put("/dev/pts", Folder({{"ptmx", DT_CHR}})).mount = 3;
    h.Put("/dev/pts/ptmx", OfMode(S_IFCHR | 0666)).mount = 3;
    h.Put("/proc", Folder({{"my tmp", DT_DIR}})).mount = 4;
    h.Put("/proc/my tmp", Folder({{"deeper\\one", DT_DIR}, {"f", DT_REG}})).mount = 5;
    h.Put("/proc/my tmp/f", OfMode(S_IFREG | 0644)).mount = 5;
    h.Put("/proc/my tmp/deeper\\one", Folder({{"x", DT_REG}})).mount = 6;
    h.Put("/proc/my tmp/deeper\\one/x", OfMode(S_IFREG | 0644)).mount = 6;
    h.Fail("openat /proc/self/fd/{/proc/my tmp/deeper\\one/x} WRONLY", EACCES);
    h.Put("/proc/self/mountinfo", OfMode(S_IFREG)).content = mountinfo;
    for (const char* refused : {"//.", "/dev/.", "/dev/pts/.", "/proc/."}) {
      h.Fail("openat " + std::string(refused) + " TMPFILE", EACCES);
    }
    h.Fail("openat /proc/self/fd/{/proc/my tmp/f} WRONLY", EACCES);
  };
  const std::string pts = NotEntered(L"devpts");
  const std::string proc = NotEntered(L"proc");
  const struct {
    const char* what;
    const char* policy;
    std::vector<std::string> judgements;
    std::size_t left_out;
  } cases[] = {
      {"one rule", "deny write /**",
       {"/ write 1 held: EACCES", "/dev write 1 held: EACCES", "/dev/pts write 1 broken: " + pts,
        "/proc write 1 broken: " + proc, "/proc/my tmp write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one/x write 1 held: EACCES", "/proc/my tmp/f write 1 held: EACCES"},
       0},
      {"a rule's root inside a mount below a pseudo file system is judged by its own walk alone",
       "deny write /**\ndeny write /proc/my tmp/deeper\\one/**",
       {"/ write 1 held: EACCES", "/dev write 1 held: EACCES", "/dev/pts write 1 broken: " + pts,
        "/proc write 1 broken: " + proc, "/proc/my tmp/deeper\\one write 2 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one/x write 2 held: EACCES", "/proc/my tmp write 1 broken: " + kCouldWrite,
        "/proc/my tmp/f write 1 held: EACCES"},
       0},
      {"a deeper rule at a mount point judges it alone", "deny write /**\ndeny write /dev/pts/**",
       {"/ write 1 held: EACCES", "/dev write 1 held: EACCES", "/proc write 1 broken: " + proc,
        "/dev/pts write 2 held: EACCES", "/dev/pts/ptmx write 2 broken: unknown: ",
        "/proc/my tmp write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one/x write 1 held: EACCES", "/proc/my tmp/f write 1 held: EACCES"},
       0},
      {"left out on purpose, a tree and an object", "deny write /**\nexclude /dev/pts/**\nexclude /proc/**\nexclude /dev",
       {"/ write 1 held: EACCES"}, 3},
      {"an object left out, what is below it is not", "deny write /**\nexclude /proc/my tmp\nexclude /dev/**",
       {"/ write 1 held: EACCES", "/proc write 1 broken: " + proc,
        "/proc/my tmp/deeper\\one write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one/x write 1 held: EACCES", "/proc/my tmp/f write 1 held: EACCES"},
       2},
      {"a root at a pseudo file system judges its own right alone: the rules above judge the others",
       "deny write /**\nallow read /proc/**",
       {"/ write 1 held: EACCES", "/dev write 1 held: EACCES", "/dev/pts write 1 broken: " + pts,
        "/proc write 1 broken: " + proc, "/proc read 2 held: " + kWasRead,
        "/proc/my tmp write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one write 1 broken: " + kCouldWrite,
        "/proc/my tmp/deeper\\one/x write 1 held: EACCES", "/proc/my tmp/f write 1 held: EACCES"},
       0},
      {"a root left out is counted once, not again by its own walk",
       "deny write /**\ndeny read /proc/**\nexclude /proc/**\nexclude /dev/**", {"/ write 1 held: EACCES"}, 2},
      {"an allowed tree whose root is left out holds for nothing", "allow write /dev/**\nexclude /dev",
       {"/dev write 1 broken: " + Narrow(AllowRootLeftOutWhy)}, 1},
      {"an allowed tree asks nothing below its root", "deny write /**\nallow write /proc/**",
       {"/ write 1 held: EACCES", "/dev write 1 held: EACCES", "/dev/pts write 1 broken: " + pts,
        "/proc write 2 broken: EACCES"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    script(host);
    std::size_t left_out = 0;
    std::vector<std::string> judged = Judgements(host, Policy(c.policy), {}, Exclusions(c.policy), &left_out);
    for (std::size_t i = 0; i < judged.size() && i < c.judgements.size(); ++i) {
      if (c.judgements[i].ends_with("unknown: ") && judged[i].starts_with(c.judgements[i])) judged[i] = c.judgements[i];
    }
    EXPECT_EQ(judged, c.judgements);
    EXPECT_EQ(left_out, c.left_out);
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

}  // namespace
