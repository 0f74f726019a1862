/*
 * Maps each step of an account switch to the words a failure message names it by: a system call's
 * name for the kernel steps, or a phrase for a lookup or check; the result is never null.
 */
#include "words/account_words.h"

const wchar_t* SwitchStepText(engine::AccountSwitch::Step step) {
  using Step = engine::AccountSwitch::Step;
  switch (step) {
    case Step::kNone: break;
    case Step::kLookUp: return L"looking the account up";
    case Step::kSetGroups: return L"setgroups";
    case Step::kSetGid: return L"setresgid";
    case Step::kSetUid: return L"setresuid";
    case Step::kDropCapabilities: return L"capset";
    case Step::kClearAmbient: return L"clearing the ambient capabilities";
    case Step::kSetNoNewPrivs: return L"setting no_new_privs";
    case Step::kCheckIds: return L"checking the ids";
    case Step::kCheckNoCapability: return L"checking that no capability is left";
    case Step::kCheckRootGone: return L"checking that root is gone";
    case Step::kSetEnvironment: return L"setting the account's environment";
  }
  // kNone breaks out to here, as does any value with no case above, so callers get an empty name
  // rather than null.
  return L"";
}
