// Who is asking: the ids, capabilities and confinement of this process, as the kernel shows them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access/host_calls.h"

namespace engine {

/// The seccomp mode of the process.
enum class SeccompMode { kDisabled, kStrict, kFilter };

/// Which user namespace the process is in.
enum class UserNamespace {
  kInitial,  ///< the host's own (the inode of /proc/self/ns/user is the initial namespace's fixed number)
  kNested,   ///< any other: ids and capabilities hold inside it only
};

/// What the kernel says of this process. Each member is none where it cannot be read (no
/// kernel's /proc, a line missing or malformed): never guessed.
struct ProcessIdentity {
  std::optional<uid_t> uid;                   ///< the effective user id
  std::optional<gid_t> gid;                   ///< the effective group id
  std::optional<std::vector<gid_t>> groups;   ///< the supplementary groups, sorted
  std::optional<std::uint64_t> capabilities;  ///< the effective set: bit N for capability number N
  std::optional<bool> no_new_privs;
  std::optional<SeccompMode> seccomp;
  std::optional<UserNamespace> user_namespace;
  std::optional<std::string> security_label;  ///< /proc/self/attr/current without its trailing line feeds and zero bytes
};

/// The user namespace inode number the kernel gives the initial namespace (PROC_USER_INIT_INO).
inline constexpr ino_t kInitialUserNamespaceInode = 0xEFFFFFFDU;

/// Reads who this process is through `calls`: /proc/self/status (Uid, Gid, Groups, CapEff,
/// NoNewPrivs, Seccomp; the ids it does not give are asked of the kernel's own calls, GetIds), the inode of /proc/self/ns/user and the text of /proc/self/attr/current.
/// Each file is trusted only on the file system it must be on (proc, or nsfs for the namespace),
/// opened O_PATH and checked first, so a file bound over /proc is never read; a read file is
/// reopened through /proc/self/fd, never opened by name again. Throws ProcessShortage.
ProcessIdentity ReadProcessIdentity(HostCalls& calls);

}  // namespace engine
