/*
 * Drives Judge from a table covering each answer kind and each right. Every case sets only its own
 * right's trial, leaving the others allowed. It checks both whether the expectation held and the
 * exact why text. This includes the append-only wording and the notes that replace an error's
 * message.
 */
#include "report/expectation_verdict.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using engine::Answer;
using engine::Note;
using engine::Trial;

// Every expectation decides the verdict by its own right's answer: "allow" holds only when the
// right was allowed, "deny" only when it was refused, and an answer that cannot be told holds
// neither.
TEST(Judge, HoldsOnlyForTheAnswerTheExpectationAsksFor) {
  // Each row holds the expectation's direction and right, the trial handed to that right, and the
  // expected verdict and why.
  const struct {
    bool allow;
    Right right;
    Trial trial;
    bool held;
    std::wstring why;
  } cases[] = {
      {true, Right::kRead, {Answer::kAllowed, 0, Note::kNone}, true, L"it was read"},
      {true, Right::kList, {Answer::kAllowed, 0, Note::kNone}, true, L"it was listed"},
      {true, Right::kWrite, {Answer::kAllowed, 0, Note::kNone}, true, L"it could be written"},
      {false, Right::kWrite, {Answer::kAllowed, 0, Note::kNone}, false, L"it could be written"},
      {true, Right::kWrite, {Answer::kAllowed, 0, Note::kAppendOnly}, true, L"it could be appended to"},
      {false, Right::kWrite, {Answer::kAllowed, 0, Note::kAppendOnly}, false, L"it could be appended to"},
      {true, Right::kRead, {Answer::kDenied, EACCES, Note::kNone}, false, L"EACCES"},
      {false, Right::kRead, {Answer::kDenied, EACCES, Note::kNone}, true, L"EACCES"},
      {false, Right::kWrite, {Answer::kDenied, EROFS, Note::kNone}, true, L"EROFS"},
      {true, Right::kRead, {Answer::kUnknown, ENOENT, Note::kNone}, false, L"unknown: ENOENT: No such file or directory"},
      {false, Right::kRead, {Answer::kUnknown, ENOENT, Note::kNone}, false,
       L"unknown: ENOENT: No such file or directory"},
      {false, Right::kWrite, {Answer::kUnknown, 0, Note::kOverlay}, false,
       L"unknown: not tried: on overlayfs, opening a file for writing copies the whole file up"},
      {true, Right::kList, {Answer::kUnknown, 0, Note::kNotAFolder}, false,
       L"unknown: not tried: only a folder has entries to list"},
      {false, Right::kWrite, {Answer::kUnknown, EOPNOTSUPP, Note::kNoUnnamedFiles}, false,
       L"unknown: EOPNOTSUPP: cannot be told: this file system makes no unnamed files (O_TMPFILE), and a named "
       L"one would be seen"},
  };
  // Each row builds a fresh expectation and access, so no case carries over into the next.
  for (const auto& c : cases) {
    Expectation expectation;
    expectation.allow = c.allow;
    expectation.right = c.right;
    engine::PathAccess access;
    // The other rights start allowed, so if Judge read the wrong right, the denied and unknown
    // rows would come out wrong and fail.
    access.read = access.list = access.write = {Answer::kAllowed, 0, Note::kNone};
    (c.right == Right::kRead ? access.read : c.right == Right::kList ? access.list : access.write) = c.trial;
    // Every other right is allowed: only the right asked about may decide.
    const Verdict verdict = Judge(expectation, access);
    // The why text is streamed on failure so the failing row can be identified.
    EXPECT_EQ(verdict.held, c.held) << c.why;
    EXPECT_EQ(verdict.why, c.why);
  }
}

}  // namespace
