#include "words/account_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Step = engine::AccountSwitch::Step;

// A message names the step that failed: each step has a name of its own, and no step is nameless.
TEST(SwitchStepText, NamesEveryStepApart) {
  const Step steps[] = {Step::kLookUp,       Step::kSetGroups,     Step::kSetGid,
                        Step::kSetUid,       Step::kDropCapabilities, Step::kClearAmbient,
                        Step::kSetNoNewPrivs, Step::kCheckIds,      Step::kCheckNoCapability,
                        Step::kCheckRootGone, Step::kSetEnvironment};
  std::set<std::wstring> names;
  for (const Step step : steps) {
    const std::wstring name = SwitchStepText(step);
    EXPECT_FALSE(name.empty()) << static_cast<int>(step);
    EXPECT_TRUE(names.insert(name).second) << static_cast<int>(step);
  }
  EXPECT_EQ(std::wstring(SwitchStepText(Step::kSetGroups)), L"setgroups");  // a system call by its own name
  EXPECT_EQ(std::wstring(SwitchStepText(Step::kNone)), L"");
}

}  // namespace
