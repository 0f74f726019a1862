/*
 * Decides whether one expectation held. It takes the access trial for the expected right, compares
 * that trial's answer with the wanted allow or deny, and gives a reason to show.
 */
#include "probe/expectation_verdict.h"

#include "storage/failure_text.h"

Verdict Judge(const Expectation& expectation, const ItemAccess& access) {
  // Any right other than read or list selects the write trial.
  const STORAGE_ACCESS_TRIAL& answer = expectation.right == Right::kRead   ? access.read
                                       : expectation.right == Right::kList ? access.list
                                                                           : access.write;
  Verdict verdict;
  switch (answer.answer) {
    case AccessAnswer::kAllowed:
      verdict.held = expectation.allow;
      verdict.why = expectation.right == Right::kRead   ? L"it was read"
                    : expectation.right == Right::kList ? L"it was listed"
                                                        : L"it could be written";
      break;
    case AccessAnswer::kDenied:
      verdict.held = !expectation.allow;
      verdict.why = FailureName(answer.error);
      break;
    // An unknown answer never holds, whatever was wanted. Its reason prefers the note to the
    // failure's message, prefixed by the failure's name only when the result is a failure code.
    case AccessAnswer::kUnknown: {
      const std::wstring name = FAILED(answer.error) ? FailureName(answer.error) : std::wstring();
      const std::wstring message = answer.note ? std::wstring(answer.note) : FailureMessage(answer.error);
      verdict.held = false;
      verdict.why = L"unknown: " + (name.empty() ? message : name + L": " + message);
      break;
    }
  }
  return verdict;
}
