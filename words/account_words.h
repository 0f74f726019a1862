// The words of a switch to another account (--as, and --compare switching to a baseline's ids):
// the step that failed and why when no errno says it.
#pragma once

#include "access/account_switch.h"

/// The name of a step of a switch, as a message gives it: a system call's name ("setgroups",
/// "setresgid", "setresuid", "capset") or what was being done ("checking the ids"); empty for
/// kNone.
const wchar_t* SwitchStepText(engine::AccountSwitch::Step step);

/// Why a step of a switch failed when no errno says it: it did not hold when checked.
inline constexpr wchar_t SwitchDidNotHold[] = L"it did not hold";
