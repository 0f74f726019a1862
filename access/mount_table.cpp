#include "access/mount_table.h"

#include <fcntl.h>

#include <array>
#include <charconv>

#include "access/descriptor.h"
#include "access/errors.h"
#include "access/proc_self.h"

namespace engine {

std::string_view MountTable::TypeOf(HostCalls& calls, std::uint64_t id) {
  auto at = types_.find(id);
  if (at == types_.end()) {
    Read(calls);
    at = types_.find(id);
  }
  return at == types_.end() ? std::string_view() : std::string_view(at->second);
}

void MountTable::Parse(std::string_view mountinfo) {
  // Each line: "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS".
  while (!mountinfo.empty()) {
    const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    std::uint64_t id = 0;
    const auto [after_id, parsed] = std::from_chars(line.data(), line.data() + line.size(), id);
    const std::size_t dash = line.find(" - ");
    if (parsed != std::errc() || dash == std::string_view::npos) continue;
    const std::string_view rest = line.substr(dash + 3);
    types_[id] = std::string(rest.substr(0, rest.find(' ')));
  }
}

void MountTable::Read(HostCalls& calls) {
  // Only the kernel's own /proc lists the mounts: anything put over it could hold a FIFO there.
  if (!ProcIsTheKernels(calls)) return;
  const Descriptor file(calls, calls.OpenAt(AT_FDCWD, "/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  if (FileSystemError(file.error(), "cannot read the mount table") != 0) return;
  std::string text;
  std::array<char, 8192> buffer;
  for (;;) {
    const long got = calls.Read(file.get(), buffer.data(), buffer.size());
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  Parse(text);
}

bool IsPseudoFileSystem(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "proc",    "sysfs",  "devtmpfs", "devpts", "cgroup",   "cgroup2", "debugfs",     "tracefs",
      "securityfs", "bpf", "configfs", "pstore", "efivarfs", "fusectl", "binfmt_misc", "autofs"};
  for (const std::string_view pseudo : kPseudo) {
    if (type == pseudo) return true;
  }
  return false;
}

}  // namespace engine
