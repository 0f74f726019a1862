#include "access/account_switch.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace engine {
namespace {

// The capability sets, as capget(2) gives them: [0] the low 32 bits, [1] the high.
struct Capabilities {
  __user_cap_data_struct data[2] = {};
};

std::optional<Capabilities> ReadCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  Capabilities capabilities;
  if (syscall(SYS_capget, &header, capabilities.data) != 0) return std::nullopt;
  return capabilities;
}

bool Holds(const Capabilities& capabilities, int capability) {
  return (capabilities.data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

bool NoneLeft(const Capabilities& capabilities) {
  for (const auto& set : capabilities.data) {
    if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0) return false;
  }
  return true;
}

// The variables the account keeps: PATH and the locale's.
bool Kept(std::string_view variable) {
  const std::string_view name = variable.substr(0, variable.find('='));
  return name == "PATH" || name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_");
}

// The environment of `target`: its own variables, and the kept ones of this one.
bool RebuildEnvironment(const AccountTarget& target) {
  std::vector<std::string> kept;
  for (char** variable = environ; variable && *variable; ++variable) {
    if (Kept(*variable)) kept.emplace_back(*variable);
  }
  if (clearenv() != 0) return false;
  for (const std::string& variable : kept) {
    const std::size_t equals = variable.find('=');
    if (setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1) != 0) return false;
  }
  if (setenv("HOME", target.home.c_str(), 1) != 0) return false;
  if (target.name && (setenv("USER", target.name->c_str(), 1) != 0 || setenv("LOGNAME", target.name->c_str(), 1) != 0)) {
    return false;
  }
  return !target.shell || setenv("SHELL", target.shell->c_str(), 1) == 0;
}

AccountSwitch Failed(AccountSwitch::Step step, int error) {
  AccountSwitch done;
  done.end = AccountSwitch::End::kFailed;
  done.step = step;
  done.error = error;
  return done;
}

AccountSwitch NotPermitted() {
  AccountSwitch done;
  done.end = AccountSwitch::End::kNotPermitted;
  return done;
}

// Whether the ids and groups of this process are now `target`'s, real, effective and saved.
bool HasIds(const AccountTarget& target) {
  uid_t real, effective, saved;
  gid_t greal, geffective, gsaved;
  if (getresuid(&real, &effective, &saved) != 0 || real != target.uid || effective != target.uid ||
      saved != target.uid || getresgid(&greal, &geffective, &gsaved) != 0 || greal != target.gid ||
      geffective != target.gid || gsaved != target.gid) {
    return false;
  }
  std::vector<gid_t> groups(target.groups.size() + 1);
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  if (count < 0) return false;
  groups.resize(static_cast<std::size_t>(count));
  std::sort(groups.begin(), groups.end());
  return groups == target.groups;
}

// Takes the ids of `target` and drops every capability; kSwitched when each step was done.
AccountSwitch TakeIds(const AccountTarget& target) {
  if (setgroups(target.groups.size(), target.groups.data()) != 0) return Failed(AccountSwitch::Step::kSetGroups, errno);
  if (setresgid(target.gid, target.gid, target.gid) != 0) return Failed(AccountSwitch::Step::kSetGid, errno);
  if (setresuid(target.uid, target.uid, target.uid) != 0) return Failed(AccountSwitch::Step::kSetUid, errno);
  // setresuid clears the effective and permitted sets of a process leaving uid 0, but neither
  // the inheritable set nor one that was never root's: all are emptied here.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  if (syscall(SYS_capset, &header, none) != 0) return Failed(AccountSwitch::Step::kDropCapabilities, errno);
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return Failed(AccountSwitch::Step::kClearAmbient, errno);
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed(AccountSwitch::Step::kSetNoNewPrivs, errno);
  return {};
}

// The switch of a resolution that did not resolve.
AccountSwitch NotResolved(const AccountResolution& resolution) {
  AccountSwitch done;
  switch (resolution.end) {
    case AccountResolution::End::kUnknownUser: done.end = AccountSwitch::End::kUnknownUser; break;
    case AccountResolution::End::kUnknownGroup: done.end = AccountSwitch::End::kUnknownGroup; break;
    default: return Failed(AccountSwitch::Step::kLookUp, resolution.error);
  }
  done.unknown = resolution.unknown;
  done.past_largest = resolution.past_largest;
  return done;
}

}  // namespace

bool MaySwitchAccounts() {
  // Root left without them (a bounding set that dropped them) may not switch either.
  const std::optional<Capabilities> held = ReadCapabilities();
  if (!held) return geteuid() == 0;
  return Holds(*held, CAP_SETUID) && Holds(*held, CAP_SETGID);
}

AccountSwitch SwitchToAccount(const std::string& account) {
  if (!MaySwitchAccounts()) return NotPermitted();
  const AccountResolution resolution = ResolveAccount(SystemAccounts(), account);
  if (resolution.end != AccountResolution::End::kResolved) return NotResolved(resolution);
  return SwitchToTarget(resolution.target);
}

AccountSwitch SwitchToIds(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  if (!MaySwitchAccounts()) return NotPermitted();
  const AccountResolution resolution = TargetOfIds(SystemAccounts(), uid, gid, groups);
  if (resolution.end != AccountResolution::End::kResolved) return NotResolved(resolution);
  return SwitchToTarget(resolution.target);
}

AccountSwitch SwitchToTarget(const AccountTarget& target) {
  if (!MaySwitchAccounts()) return NotPermitted();
  if (const AccountSwitch taken = TakeIds(target); taken.end != AccountSwitch::End::kSwitched) return taken;
  // What must now hold, checked rather than trusted.
  if (!HasIds(target)) return Failed(AccountSwitch::Step::kCheckIds, 0);
  const std::optional<Capabilities> after = ReadCapabilities();
  if (!after || !NoneLeft(*after) || prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_SETUID, 0, 0) > 0) {
    return Failed(AccountSwitch::Step::kCheckNoCapability, 0);
  }
  if (target.uid != 0 && (setuid(0) == 0 || setresuid(0, 0, 0) == 0)) return Failed(AccountSwitch::Step::kCheckRootGone, 0);
  if (!RebuildEnvironment(target)) return Failed(AccountSwitch::Step::kSetEnvironment, errno);
  return {};
}

}  // namespace engine
