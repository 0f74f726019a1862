/*
 * Reads this process's mount table from /proc/self/mountinfo through HostCalls and parses each
 * line into a Mount of id, point and type. NextField peels space-separated fields and Unescaped
 * turns octal escapes back into bytes. MountTable caches types by id. ListMounts and
 * MountTablePath first check that /proc is the kernel's, and answer nothing when it is not.
 */
#include "access/mount_table.h"

#include <fcntl.h>

#include <array>
#include <charconv>

#include "access/descriptor.h"
#include "access/errors.h"
#include "access/proc_self.h"

namespace engine {
namespace {

constexpr const char* kFindingPaths = "cannot find where a tree's mounts are";

}  // namespace

std::string_view MountTable::TypeOf(HostCalls& calls, std::uint64_t id) {
  auto at = types_.find(id);
  if (at == types_.end()) {
    // A miss rereads the whole table. That adds new mounts and overwrites known ids; entries of
    // mounts since removed stay in the map.
    Read(calls);
    at = types_.find(id);
  }
  return at == types_.end() ? std::string_view() : std::string_view(at->second);
}

void MountTable::Parse(std::string_view mountinfo) {
  for (Mount& mount : ParseMounts(mountinfo)) types_[mount.id] = std::move(mount.type);
}

void MountTable::Read(HostCalls& calls) {
  for (Mount& mount : ListMounts(calls)) types_[mount.id] = std::move(mount.type);
}

namespace {

// `field` with each "\NNN" (three octal digits) read back into its byte; any other "\" kept.
std::string Unescaped(std::string_view field) {
  std::string bytes;
  bytes.reserve(field.size());
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t at = 0; at < field.size(); ++at) {
    // The check at + 3 < size requires all three digits to exist. For "a\040b" with at 1: 4 < 6,
    // and the digits 0, 4, 0 give 0*64 + 4*8 + 0 = 32. Then at moves to 4 and the loop goes on at
    // 'b'.
    if (field[at] == '\\' && at + 3 < field.size() && octal(field[at + 1]) && octal(field[at + 2]) &&
        octal(field[at + 3])) {
      bytes.push_back(static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 + (field[at + 3] - '0')));
      at += 3;
      continue;
    }
    bytes.push_back(field[at]);
  }
  return bytes;
}

// The next field of `line`, separated by one space, which it loses.
std::string_view NextField(std::string_view& line) {
  // With no space, find gives npos and min turns it into size, so the rest of the line is the
  // field. The second min then empties the line rather than going past its end.
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return field;
}

}  // namespace

std::vector<Mount> ParseMounts(std::string_view mountinfo) {
  // Each line: "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS".
  std::vector<Mount> mounts;
  while (!mountinfo.empty()) {
    const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
    std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    Mount mount;
    const std::string_view id = NextField(line);
    // The id must parse as a number and take up the whole field. A line whose id fails this, or
    // that has no " - " separator, is skipped.
    const auto [after_id, parsed] = std::from_chars(id.data(), id.data() + id.size(), mount.id);
    // The separator is searched for rather than counted to, because optional tags of any number
    // come before it.
    const std::size_t dash = line.find(" - ");
    if (parsed != std::errc() || after_id != id.data() + id.size() || dash == std::string_view::npos) continue;
    std::string_view fields = line.substr(0, dash);
    NextField(fields);  // the parent's id
    NextField(fields);  // the device
    NextField(fields);  // the root of the mount within its file system
    mount.point = Unescaped(NextField(fields));
    // The type is the first field after " - "; the source and the options after it are not read.
    std::string_view rest = line.substr(dash + 3);
    mount.type = Unescaped(NextField(rest));
    if (mount.point.empty()) continue;
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::vector<Mount> ListMounts(HostCalls& calls) {
  // An empty list is also what a failed read gives, so callers cannot tell an untrusted /proc from
  // an unreadable table.
  if (!ProcIsTheKernels(calls)) return {};
  const Descriptor file(calls, calls.OpenAt(AT_FDCWD, "/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  if (FileSystemError(file.error(), "cannot read the mount table") != 0) return {};
  std::string text;
  std::array<char, 8192> buffer;
  for (;;) {
    const long got = calls.Read(file.get(), buffer.data(), buffer.size());
    // Reads until end of file (0) or an error (negative). An error just stops the loop, and
    // whatever text was read so far is parsed.
    if (got <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return ParseMounts(text);
}

std::optional<std::string> MountTablePath(HostCalls& calls, const std::string& folder) {
  if (!ProcIsTheKernels(calls)) return std::nullopt;
  const Descriptor opened(calls, calls.OpenAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (FileSystemError(opened.error(), kFindingPaths) != 0) return std::nullopt;
  std::string path;
  // The link /proc/self/fd/N names the open folder as the kernel sees it. ReadLinkAt's negative
  // result is negated into an errno for FileSystemError.
  if (FileSystemError(-calls.ReadLinkAt(AT_FDCWD, SelfPath(opened.get()).c_str(), &path), kFindingPaths) != 0) {
    return std::nullopt;
  }
  if (!path.starts_with('/')) return std::nullopt;  // "(unreachable)/...": outside this process's root
  return path;
}

bool IsPseudoFileSystem(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "proc",    "sysfs",  "devtmpfs", "devpts", "cgroup",   "cgroup2", "debugfs",     "tracefs",
      "securityfs", "bpf", "configfs", "pstore", "efivarfs", "fusectl", "binfmt_misc", "autofs"};
  // Exact, case-sensitive match against the names in the list; any other type, such as tmpfs, is
  // not pseudo.
  for (const std::string_view pseudo : kPseudo) {
    if (type == pseudo) return true;
  }
  return false;
}

}  // namespace engine
