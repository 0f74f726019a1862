// A right's JSON value made once per trial is the value WriteRightValue writes for it.
#include "report/prepared_rights.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "report/json_report.h"
#include "script/location_facts.h"

namespace {

using engine::Answer;
using engine::Cause;
using engine::Note;

std::string Written(const engine::Trial& trial) {
  std::string out;
  JsonStream json(out);
  WriteRightValue(json, RightFactsOf(trial));
  return out;
}

// Trials that differ in one field each: a value kept for one must never be given for another.
const std::vector<engine::Trial> kTrials = {
    {Answer::kAllowed, 0, Note::kNone, Cause::kUnknown, false},
    {Answer::kDenied, EACCES, Note::kNone, Cause::kPermissions, false},
    {Answer::kDenied, EACCES, Note::kNone, Cause::kSecurityPolicy, false},
    {Answer::kDenied, EACCES, Note::kNone, Cause::kUnknown, false},
    {Answer::kDenied, EROFS, Note::kNone, Cause::kReadOnlyFileSystem, false},
    {Answer::kUnknown, EACCES, Note::kNone, Cause::kUnknown, false},
    {Answer::kUnknown, 0, Note::kFifoNotOpened, Cause::kUnknown, false},
    {Answer::kUnknown, 0, Note::kFifoNotOpened, Cause::kUnknown, true},
    {Answer::kUnknown, 0, Note::kNotAskedByOnly, Cause::kUnknown, false},
    {Answer::kUnknown, EIO, Note::kReplaced, Cause::kUnknown, false},
};

TEST(PreparedRights, GivesForEachTrialTheValueWrittenForItWhateverCameBefore) {
  PreparedRights prepared;
  for (int round = 0; round < 2; ++round) {  // made, then kept: forwards, then backwards
    for (std::size_t i = 0; i < kTrials.size(); ++i) {
      const engine::Trial& trial = kTrials[round == 0 ? i : kTrials.size() - 1 - i];
      EXPECT_EQ(prepared.ValueOf(trial), Written(trial)) << Written(trial);
    }
  }
  EXPECT_EQ(prepared.ValueOf(kTrials[0]), "{\"allowed\": true}");
  EXPECT_EQ(prepared.ValueOf(kTrials[1]),
            "{\"allowed\": false, \"error\": \"EACCES\", \"message\": \"Permission denied\", \"cause\": \"permissions\"}");
}

}  // namespace
