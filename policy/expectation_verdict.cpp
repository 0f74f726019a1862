#include "policy/expectation_verdict.h"

#include <cerrno>
#include <optional>

#include "script/location_access.h"
#include "words/report_words.h"
#include "words/verdict_words.h"

namespace {

const engine::Trial& TrialOf(Right right, const engine::Trial& read, const engine::Trial& list,
                             const engine::Trial& write) {
  switch (right) {
    case Right::kRead: return read;
    case Right::kList: return list;
    case Right::kWrite: return write;
  }
  return read;
}

const engine::Trial& TrialOf(Right right, const engine::PathAccess& access) {
  return TrialOf(right, access.read, access.list, access.write);
}

// The error that hides the object from the process, or 0 when it is not hidden: the path was not
// reached because a segment is missing (ENOENT), a segment on the way is no folder (ENOTDIR), or a
// folder on the way cannot be searched (EACCES: an O_PATH open asks nothing of the object itself),
// and the walk to where access stops met the same error as the open behind `trial`.
int HiddenBy(const engine::PathAccess& access, const engine::Trial& trial) {
  if (access.kind != engine::Kind::kUnreached || !access.stop) return 0;
  const int error = trial.error;
  if (error != ENOENT && error != ENOTDIR && error != EACCES) return 0;
  return access.stop->error == error ? error : 0;
}

// "unknown: " and what is known of a right that could not be told.
std::wstring UnknownWhy(const engine::Trial& trial) {
  const std::wstring name = ErrorNameText(trial.error);
  const std::wstring message =
      trial.note != engine::Note::kNone ? NoteText(trial) : ErrorMessageText(trial.error);
  return UnknownWhyPrefix + (name.empty() ? message : name + L": " + message);
}

// A "deny" on a path hidden by `hidden`. Where the path is missing from a segment on, `create`
// (the write of the folder that holds that segment) decides a "deny write": the process may make
// whatever that folder takes, and the missing folders and the name below it.
Verdict JudgeHiddenDenial(Right right, int hidden, const std::optional<engine::Trial>& create) {
  const Verdict held{true, HiddenWhyPrefix + ErrorNameText(hidden)};
  if (right != Right::kWrite || hidden != ENOENT || !create) return held;
  switch (create->answer) {
    case engine::Answer::kAllowed: return {false, CreatableWhy};
    case engine::Answer::kDenied: return held;
    case engine::Answer::kUnknown: break;
  }
  return {false, UnknownWhy(*create)};
}

}  // namespace

void Ask(engine::Rights& rights, Right right) {
  switch (right) {
    case Right::kRead: rights.read = true; break;
    case Right::kList: rights.list = true; break;
    case Right::kWrite: rights.write = true; break;
  }
}

std::map<std::size_t, engine::Rights> RightsAsked(const std::vector<Expectation>& expectations) {
  std::map<std::size_t, engine::Rights> asked;
  for (const Expectation& expectation : expectations) {
    if (expectation.subtree) continue;  // its tree is walked, not probed as a location
    Ask(asked.try_emplace(expectation.target, engine::Rights{false, false, false}).first->second, expectation.right);
  }
  return asked;
}

Verdict JudgeAnswer(const Expectation& expectation, const engine::Trial& trial) {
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
    case engine::Answer::kUnknown:
      verdict.held = false;
      verdict.why = UnknownWhy(trial);
      break;
  }
  return verdict;
}

Verdict Judge(const Expectation& expectation, const engine::PathAccess& access) {
  const engine::Trial& trial = TrialOf(expectation.right, access);
  if (const int hidden = HiddenBy(access, trial); hidden != 0 && !expectation.allow) {
    Verdict verdict = JudgeHiddenDenial(expectation.right, hidden, access.create);
    verdict.missing = verdict.held && (hidden == ENOENT || hidden == ENOTDIR);
    return verdict;
  }
  return JudgeAnswer(expectation, trial);
}

Verdict JudgeFound(const Expectation& expectation, const engine::ScannedObject& object) {
  const engine::Trial& trial = TrialOf(expectation.right, object.read, object.list, object.write);
  // An entry that could not be opened O_PATH was hidden by its folder: that open asks nothing
  // of the object itself, only the search right of the folder it is in.
  const int error = trial.error;
  if (!object.has_status && !expectation.allow && (error == ENOENT || error == ENOTDIR || error == EACCES)) {
    return {true, HiddenWhyPrefix + ErrorNameText(error)};
  }
  return JudgeAnswer(expectation, trial);
}

Verdict JudgeAt(const Expectation& expectation, const ProbedLocation& location, const engine::PathAccess& access) {
  Verdict verdict = Judge(expectation, access);
  if (BackslashNamesNotReached(location, access)) verdict.why += BackslashInNameNote;
  return verdict;
}
