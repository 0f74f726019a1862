#include "policy/expectation_verdict.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "words/report_words.h"
#include "words/verdict_words.h"

namespace {

using engine::Answer;
using engine::Note;
using engine::Trial;

// The why of a "deny" that holds because the path is hidden for `error`.
std::wstring Hidden(const wchar_t* error) { return HiddenWhyPrefix + std::wstring(error); }

// The why of an answer that cannot be told, of which `what` is known.
std::wstring Unknown(const std::wstring& what) { return UnknownWhyPrefix + what; }

// Every expectation decides the verdict by its own right's answer: "allow" holds only when the
// right was allowed, "deny" only when it was refused, and an answer that cannot be told holds
// neither.
TEST(Judge, HoldsOnlyForTheAnswerTheExpectationAsksFor) {
  const struct {
    bool allow;
    Right right;
    Trial trial;
    bool held;
    std::wstring why;
  } cases[] = {
      {true, Right::kRead, {Answer::kAllowed, 0, Note::kNone}, true, AllowedWhy(Right::kRead)},
      {true, Right::kList, {Answer::kAllowed, 0, Note::kNone}, true, AllowedWhy(Right::kList)},
      {true, Right::kWrite, {Answer::kAllowed, 0, Note::kNone}, true, AllowedWhy(Right::kWrite)},
      {false, Right::kWrite, {Answer::kAllowed, 0, Note::kNone}, false, AllowedWhy(Right::kWrite)},
      {true, Right::kWrite, {Answer::kAllowed, 0, Note::kAppendOnly}, true, AppendedWhy},
      {false, Right::kWrite, {Answer::kAllowed, 0, Note::kAppendOnly}, false, AppendedWhy},
      {true, Right::kRead, {Answer::kDenied, EACCES, Note::kNone}, false, L"EACCES"},
      {false, Right::kRead, {Answer::kDenied, EACCES, Note::kNone}, true, L"EACCES"},
      {false, Right::kWrite, {Answer::kDenied, EROFS, Note::kNone}, true, L"EROFS"},
      {true, Right::kRead, {Answer::kUnknown, ENOENT, Note::kNone}, false, Unknown(L"ENOENT: No such file or directory")},
      {false, Right::kRead, {Answer::kUnknown, ENOENT, Note::kNone}, false,
       Unknown(L"ENOENT: No such file or directory")},
      {false, Right::kWrite, {Answer::kUnknown, 0, Note::kOverlay}, false,
       Unknown(NoteText(Note::kOverlay))},
      {true, Right::kList, {Answer::kUnknown, 0, Note::kNotAFolder}, false,
       Unknown(NoteText(Note::kNotAFolder))},
      {false, Right::kWrite, {Answer::kUnknown, EOPNOTSUPP, Note::kNoUnnamedFiles}, false,
       Unknown(L"EOPNOTSUPP: " + NoteText(Note::kNoUnnamedFiles))},
  };
  for (const auto& c : cases) {
    Expectation expectation;
    expectation.allow = c.allow;
    expectation.right = c.right;
    engine::PathAccess access;
    access.read = access.list = access.write = {Answer::kAllowed, 0, Note::kNone};
    (c.right == Right::kRead ? access.read : c.right == Right::kList ? access.list : access.write) = c.trial;
    // Every other right is allowed: only the right asked about may decide.
    const Verdict verdict = Judge(expectation, access);
    EXPECT_EQ(verdict.held, c.held) << c.why;
    EXPECT_EQ(verdict.why, c.why);
  }
}

// A path the process cannot reach for ENOENT, ENOTDIR, or EACCES at a folder on the way is hidden
// from it: it can neither read, list nor write it, so "deny" holds and "allow" stays broken. When
// the path is missing from a segment on, the folder holding that segment was reached and the
// missing folders and the name can be made there: "deny write" then holds only when that folder's
// write (the engine's `create`, none when write was not tried) is refused. Any other reason a path
// is not reached holds neither.
TEST(Judge, AHiddenPathIsDenied) {
  const Trial missing{Answer::kUnknown, ENOENT, Note::kNone};
  const Trial not_a_folder{Answer::kUnknown, ENOTDIR, Note::kNone};
  const Trial refused{Answer::kDenied, EACCES, Note::kNone};
  const Trial looping{Answer::kUnknown, ELOOP, Note::kNone};
  const Trial too_long{Answer::kUnknown, ENAMETOOLONG, Note::kNone};
  const Trial allowed{Answer::kAllowed, 0, Note::kNone};
  const Trial read_only{Answer::kDenied, EROFS, Note::kNone};
  const Trial no_unnamed{Answer::kUnknown, EOPNOTSUPP, Note::kNoUnnamedFiles};
  const std::wstring unknown_missing = Unknown(L"ENOENT: No such file or directory");
  const struct {
    const char* what;
    bool allow;
    Right right;
    engine::StopPoint stop;  // for /a/b/c
    Trial opened;            // every right as the failed open answered it
    std::optional<Trial> create;
    bool held;
    std::wstring why;
  } cases[] = {
      {"a missing middle segment", false, Right::kRead, {"/a/b", ENOENT}, missing, {}, true, Hidden(L"ENOENT")},
      {"a missing middle segment", false, Right::kList, {"/a/b", ENOENT}, missing, {}, true, Hidden(L"ENOENT")},
      {"a missing middle segment", false, Right::kWrite, {"/a/b", ENOENT}, missing, {}, true, Hidden(L"ENOENT")},
      {"a missing middle segment", true, Right::kRead, {"/a/b", ENOENT}, missing, {}, false, unknown_missing},
      {"a missing middle segment, its folder's write allowed", false, Right::kWrite, {"/a/b", ENOENT}, missing,
       allowed, false, CreatableWhy},
      {"a missing middle segment, its folder's write refused", false, Right::kWrite, {"/a/b", ENOENT}, missing,
       refused, true, Hidden(L"ENOENT")},
      {"a missing middle segment, its folder's write allowed by the access check alone", false, Right::kWrite,
       {"/a/b", ENOENT}, missing, Trial{Answer::kUnknown, EOPNOTSUPP, Note::kNoUnnamedFiles, engine::Cause::kUnknown,
       true}, false,
       Unknown(L"EOPNOTSUPP: " + NoteText(Trial{Answer::kUnknown, 0, Note::kNoUnnamedFiles, engine::Cause::kUnknown, true}))},
      {"a segment that is no folder", false, Right::kRead, {"/a/b", ENOTDIR}, not_a_folder, {}, true,
       Hidden(L"ENOTDIR")},
      {"a segment that is no folder", false, Right::kList, {"/a/b", ENOTDIR}, not_a_folder, {}, true,
       Hidden(L"ENOTDIR")},
      {"a segment that is no folder", false, Right::kWrite, {"/a/b", ENOTDIR}, not_a_folder, {}, true,
       Hidden(L"ENOTDIR")},
      {"a segment that is no folder", true, Right::kList, {"/a/b", ENOTDIR}, not_a_folder, {}, false,
       Unknown(L"ENOTDIR: Not a directory")},
      {"a folder on the way that cannot be searched", false, Right::kRead, {"/a", EACCES}, refused, {}, true,
       Hidden(L"EACCES")},
      {"a folder on the way that cannot be searched", false, Right::kList, {"/a", EACCES}, refused, {}, true,
       Hidden(L"EACCES")},
      {"a folder on the way that cannot be searched", false, Right::kWrite, {"/a", EACCES}, refused, {}, true,
       Hidden(L"EACCES")},
      {"a folder on the way that cannot be searched", true, Right::kWrite, {"/a", EACCES}, refused, {}, false,
       L"EACCES"},
      {"the last segment missing, its folder's write refused", false, Right::kWrite, {"/a/b/c", ENOENT}, missing,
       Trial{Answer::kDenied, EACCES, Note::kNone}, true, Hidden(L"ENOENT")},
      {"the last segment missing, its folder read-only", false, Right::kWrite, {"/a/b/c", ENOENT}, missing,
       read_only, true, Hidden(L"ENOENT")},
      {"the last segment missing, its folder's write allowed", false, Right::kWrite, {"/a/b/c", ENOENT}, missing,
       allowed, false, CreatableWhy},
      {"the last segment missing, its folder's write not told", false, Right::kWrite, {"/a/b/c", ENOENT}, missing,
       no_unnamed, false,
       Unknown(L"EOPNOTSUPP: " + NoteText(Note::kNoUnnamedFiles))},
      {"the last segment a link whose target is missing", false, Right::kWrite, {"/a/b/c", ENOENT}, missing,
       missing, false, unknown_missing},
      {"the last segment missing: reading it is still hidden", false, Right::kRead, {"/a/b/c", ENOENT}, missing,
       allowed, true, Hidden(L"ENOENT")},
      {"the last segment missing: allowing the write stays broken", true, Right::kWrite, {"/a/b/c", ENOENT}, missing,
       allowed, false, unknown_missing},
      {"a looping link", false, Right::kRead, {"/a/b", ELOOP}, looping, {}, false,
       Unknown(L"ELOOP: Too many levels of symbolic links")},
      {"a looping link", false, Right::kWrite, {"/a/b", ELOOP}, looping, {}, false,
       Unknown(L"ELOOP: Too many levels of symbolic links")},
      {"a name too long", false, Right::kList, {"/a/b", ENAMETOOLONG}, too_long, {}, false,
       Unknown(L"ENAMETOOLONG: File name too long")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Expectation expectation;
    expectation.allow = c.allow;
    expectation.right = c.right;
    expectation.path = "/a/b/c";
    engine::PathAccess access;
    access.stop = c.stop;
    access.read = access.list = access.write = c.opened;
    access.create = c.create;
    const Verdict verdict = Judge(expectation, access);
    EXPECT_EQ(verdict.held, c.held) << c.why;
    EXPECT_EQ(verdict.why, c.why);
  }
}

}  // namespace
