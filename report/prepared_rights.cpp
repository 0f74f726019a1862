#include "report/prepared_rights.h"

#include "report/json_report.h"
#include "script/location_facts.h"

namespace {

// The fields of engine::Trial, in its order: a field added there changes its size, and must join
// the key, or two trials that differ in it would share a value.
struct TrialFields {
  engine::Answer answer;
  int error;
  engine::Note note;
  engine::Cause cause;
  bool check_allows;
};
static_assert(sizeof(TrialFields) == sizeof(engine::Trial), "every field of a trial is part of the key");

}  // namespace

std::string_view PreparedRights::ValueOf(const engine::Trial& trial) {
  const Key key{trial.answer, trial.error, trial.note, trial.cause, trial.check_allows};
  auto found = values_.find(key);
  if (found == values_.end()) {
    std::string value;
    JsonStream json(value);
    WriteRightValue(json, RightFactsOf(trial));
    found = values_.emplace(key, std::move(value)).first;
  }
  return found->second;
}
