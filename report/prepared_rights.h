// A right's JSON value, made once for each different trial a scan meets.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "access/trial.h"

/// The JSON value of a right as WriteRightValue writes it for the trial's facts (RightFactsOf),
/// made the first time a trial with the same fields is met and written as it is after that: the
/// objects of a tree meet few different trials. Making the texts of each right anew for each
/// object cost a 200,001-object --json scan as nobody 6-9 % more CPU (least of 5 runs, twice);
/// as root, where the rights are allowed and have no texts, no difference could be seen.
class PreparedRights {
 public:
  /// The value for `trial`, one line of UTF-8; valid as long as this.
  std::string_view ValueOf(const engine::Trial& trial);

 private:
  // Every field of a trial: what its value is made of.
  using Key = std::tuple<engine::Answer, int, engine::Note, engine::Cause, bool>;
  std::map<Key, std::string> values_;
};
