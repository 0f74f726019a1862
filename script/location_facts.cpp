#include "script/location_facts.h"

#include <string>
#include <utility>

#include "words/report_words.h"

namespace {

// The members that say what a location is: its id, label, source and path texts.
void GatherIdentity(const ProbedLocation& location, LocationFacts* facts) {
  const LocationSource& source = location.source;
  facts->id = location.id;
  facts->label = CheckedHostBytes(location.label);
  facts->source.kind = source.kind;
  facts->source.origin = CheckedHostBytes(source.origin);
  if (!source.hostVariable.empty()) facts->source.variable = CheckedHostBytes(source.hostVariable);
  if (location.path) facts->path = CheckedHostBytes(*location.path);
  if (!location.normalised.empty()) facts->normalised = CheckedHostBytes(location.normalised);
  facts->folder = location.normalised;
}

// The texts of what the try found: where the object is, where access to it stops (adding, when
// `backslash_not_reached`, that a backslash is part of a name), and why the location was not
// obtained as a folder (`lookup`) or its entries were not read whole.
void GatherObject(bool backslash_not_reached, const Why& lookup, LocationFacts* facts) {
  const engine::PathAccess& access = facts->access;
  if (access.resolved) facts->resolved = CheckedHostBytes(*access.resolved);
  if (access.stop) {
    facts->stop = StopFacts{CheckedHostBytes(access.stop->path),
                            ErrorTextsOf(access.stop->error, {}, backslash_not_reached ? BackslashInNameNote : L"")};
  }
  if (!facts->obtained) {
    facts->reason = WhyTextsOf(lookup);
  } else if (facts->listing.read_error != 0) {
    facts->listing_failure = WhyTextsOf(WhyOfError(facts->listing.read_error));
  }
}

}  // namespace

ErrorTexts ErrorTextsOf(int error, std::wstring_view note, std::wstring_view more) {
  ErrorTexts texts;
  std::wstring name = ErrorNameText(error);
  if (!name.empty()) texts.name = CheckedWideText(std::move(name));
  std::wstring message;
  if (!note.empty()) {
    message = note;
  } else if (error != 0) {
    message = ErrorMessageText(error);
  } else {
    message = NoHostErrorMessage;
  }
  message += more;
  texts.message = CheckedWideText(std::move(message));
  return texts;
}

RightFacts RightFactsOf(const engine::Trial& trial) {
  RightFacts facts;
  facts.answer = trial.answer;
  if (trial.answer != engine::Answer::kAllowed) facts.error = ErrorTextsOf(trial.error, NoteText(trial));
  if (trial.answer == engine::Answer::kDenied) facts.cause = CauseName(trial.cause);
  return facts;
}

WhyTexts WhyTextsOf(const Why& why) { return {ErrorTextsOf(why.error), why.result}; }

AccessFacts AccessFactsOf(const engine::Trial& read, const engine::Trial& list, const engine::Trial& write) {
  return {RightFactsOf(read), RightFactsOf(list), RightFactsOf(write)};
}

LocationFacts GatherLocation(engine::HostCalls& calls, const ProbedLocation& location, engine::Rights wanted) {
  LocationFacts facts;
  facts.access = TryLocation(calls, location, wanted, &facts.listing);
  // What the location itself decides of the try's answer, before its texts are made.
  const bool backslash_not_reached = BackslashNamesNotReached(location, facts.access);
  facts.obtained = WasObtained(location, facts.listing);
  const Why lookup = LookupFailure(location, facts.listing);
  GatherIdentity(location, &facts);
  GatherObject(backslash_not_reached, lookup, &facts);
  facts.rights = AccessFactsOf(facts.access.read, facts.access.list, facts.access.write);
  return facts;
}
