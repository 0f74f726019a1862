/*
 * Turns engine access trials into expectation verdicts. RightsAsked gathers, per target, the
 * rights any expectation asks about. Judge picks the trial for an expectation's right and decides
 * whether it held, together with a why text.
 */
#include "report/expectation_verdict.h"

#include "report/report_words.h"

namespace {

const engine::Trial& TrialOf(Right right, const engine::PathAccess& access) {
  switch (right) {
    case Right::kRead: return access.read;
    case Right::kList: return access.list;
    case Right::kWrite: return access.write;
  }
  // Reached only for a Right outside the three cases; read is then the default.
  return access.read;
}

}  // namespace

std::map<std::size_t, engine::Rights> RightsAsked(const std::vector<Expectation>& expectations) {
  std::map<std::size_t, engine::Rights> asked;
  for (const Expectation& expectation : expectations) {
    // A target seen for the first time starts with every right false; later expectations only set
    // flags.
    engine::Rights& rights = asked.try_emplace(expectation.target, engine::Rights{false, false, false}).first->second;
    switch (expectation.right) {
      case Right::kRead: rights.read = true; break;
      case Right::kList: rights.list = true; break;
      case Right::kWrite: rights.write = true; break;
    }
  }
  return asked;
}

Verdict Judge(const Expectation& expectation, const engine::PathAccess& access) {
  const engine::Trial& trial = TrialOf(expectation.right, access);
  Verdict verdict;
  switch (trial.answer) {
    case engine::Answer::kAllowed:
      verdict.held = expectation.allow;
      verdict.why = trial.note == engine::Note::kAppendOnly ? AppendedWhy : AllowedWhy(expectation.right);
      break;
    case engine::Answer::kDenied:
      verdict.held = !expectation.allow;
      verdict.why = ErrorNameText(trial.error);
      break;
    // An unknown answer never holds, whichever way the expectation points; a note, when present,
    // replaces the error's message.
    case engine::Answer::kUnknown: {
      const std::wstring name = ErrorNameText(trial.error);
      const std::wstring message =
          trial.note != engine::Note::kNone ? std::wstring(NoteText(trial.note)) : ErrorMessageText(trial.error);
      verdict.held = false;
      // For example, ENOENT with no note gives "unknown: ENOENT: No such file or directory".
      verdict.why = UnknownWhyPrefix + (name.empty() ? message : name + L": " + message);
      break;
    }
  }
  return verdict;
}
