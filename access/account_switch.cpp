#include "access/account_switch.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace engine {
namespace {

// One account's entry, copied out of the database's buffers.
struct Account {
  std::string name, home, shell;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<Account> FindAccount(const std::string& account) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  const bool numeric =
      !account.empty() && account.size() <= 10 && account.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long uid = numeric ? std::strtoull(account.c_str(), nullptr, 10) : 0;
  // A number no uid_t holds would wrap round to another account (2^32 to root): it names none.
  // (uid_t)-1 means "no change" to setresuid, so it names none either.
  if (numeric && uid >= static_cast<unsigned long long>(static_cast<uid_t>(-1))) return std::nullopt;
  for (;;) {
    const int error = numeric ? getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found)
                              : getpwnam_r(account.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error != ERANGE || buffer.size() > (1u << 24)) break;
    buffer.resize(buffer.size() * 2);
  }
  if (!found) return std::nullopt;
  return Account{found->pw_name, found->pw_dir, found->pw_shell, found->pw_uid, found->pw_gid};
}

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

// The environment of `account`: its own variables, and the kept ones of this one.
bool RebuildEnvironment(const Account& account) {
  std::vector<std::string> kept;
  for (char** variable = environ; variable && *variable; ++variable) {
    if (Kept(*variable)) kept.emplace_back(*variable);
  }
  if (clearenv() != 0) return false;
  for (const std::string& variable : kept) {
    const std::size_t equals = variable.find('=');
    if (setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1) != 0) return false;
  }
  return setenv("HOME", account.home.c_str(), 1) == 0 && setenv("USER", account.name.c_str(), 1) == 0 &&
         setenv("LOGNAME", account.name.c_str(), 1) == 0 && setenv("SHELL", account.shell.c_str(), 1) == 0;
}

AccountSwitch Failed(const char* step, int error) { return {AccountSwitch::End::kFailed, step, error}; }

}  // namespace

AccountSwitch SwitchToAccount(const std::string& account) {
  const std::optional<Capabilities> before = ReadCapabilities();
  const bool permitted = geteuid() == 0 || (before && Holds(*before, CAP_SETUID) && Holds(*before, CAP_SETGID));
  if (!permitted) return {AccountSwitch::End::kNotPermitted};
  const std::optional<Account> found = FindAccount(account);
  if (!found) return {AccountSwitch::End::kUnknownAccount};
  if (initgroups(found->name.c_str(), found->gid) != 0) return Failed("initgroups", errno);
  if (setresgid(found->gid, found->gid, found->gid) != 0) return Failed("setresgid", errno);
  if (setresuid(found->uid, found->uid, found->uid) != 0) return Failed("setresuid", errno);
  // setresuid clears the effective and permitted sets of a process leaving uid 0, but neither
  // the inheritable set nor one that was never root's: all are emptied here.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  if (syscall(SYS_capset, &header, none) != 0) return Failed("capset", errno);
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return Failed("clearing the ambient capabilities", errno);
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed("setting no_new_privs", errno);
  // What must now hold, checked rather than trusted.
  uid_t real, effective, saved;
  gid_t greal, geffective, gsaved;
  if (getresuid(&real, &effective, &saved) != 0 || real != found->uid || effective != found->uid ||
      saved != found->uid || getresgid(&greal, &geffective, &gsaved) != 0 || greal != found->gid ||
      geffective != found->gid || gsaved != found->gid) {
    return Failed("checking the ids", 0);
  }
  const std::optional<Capabilities> after = ReadCapabilities();
  if (!after || !NoneLeft(*after) || prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_SETUID, 0, 0) > 0) {
    return Failed("checking that no capability is left", 0);
  }
  if (found->uid != 0 && (setuid(0) == 0 || setresuid(0, 0, 0) == 0)) return Failed("checking that root is gone", 0);
  if (!RebuildEnvironment(*found)) return Failed("setting the account's environment", errno);
  return {};
}

}  // namespace engine
