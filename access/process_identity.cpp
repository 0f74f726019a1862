#include "access/process_identity.h"

#include <fcntl.h>
#include <linux/magic.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "access/descriptor.h"
#include "access/errors.h"
#include "access/proc_self.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot read who this process is";
// The most read of one file: /proc/self/status is a few KiB, a security label far less.
constexpr std::size_t kLargestProcFile = 64 * 1024;

// The object at `path` opened O_PATH when it is on the file system `magic`; -errno otherwise
// (-EXDEV for another file system).
int OpenOn(HostCalls& calls, const char* path, long magic) {
  Descriptor object(calls, calls.OpenAt(AT_FDCWD, path, O_PATH | O_CLOEXEC));
  if (FileSystemError(object.error(), kDuring) != 0) return -object.error();
  struct statfs fs;
  if (const int failed = calls.Fstatfs(object.get(), &fs)) return -FileSystemError(-failed, kDuring);
  if (static_cast<long>(fs.f_type) != magic) return -EXDEV;
  const int fd = object.get();
  object.Release();
  return fd;
}

// The whole text of the /proc file at `path`; none when it is not the kernel's or cannot be read.
std::optional<std::string> ReadProcFile(HostCalls& calls, const char* path) {
  const Descriptor object(calls, OpenOn(calls, path, PROC_SUPER_MAGIC));
  if (!object.ok()) return std::nullopt;
  const Descriptor file(calls, calls.OpenAt(AT_FDCWD, SelfPath(object.get()).c_str(),
                                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (FileSystemError(file.error(), kDuring) != 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const long got = calls.Read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      FileSystemError(static_cast<int>(-got), kDuring);
      return std::nullopt;
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kLargestProcFile) return std::nullopt;
  }
}

// The value of the line "`key`:\t..." of /proc/self/status; none when there is no such line.
std::optional<std::string_view> Field(std::string_view status, std::string_view key) {
  for (std::size_t at = 0; at < status.size();) {
    const std::size_t end = std::min(status.find('\n', at), status.size());
    const std::string_view line = status.substr(at, end - at);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') return line.substr(key.size() + 1);
    at = end + 1;
  }
  return std::nullopt;
}

// The whitespace-separated words of `text`.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == ' ' || text[at] == '\t') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// `word` as a whole number in `base`; none unless every character is a digit of it.
template <class Number>
std::optional<Number> NumberOf(std::string_view word, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The effective id of an "Uid:" or "Gid:" line: real, effective, saved, file system.
template <class Id>
std::optional<Id> EffectiveId(std::optional<std::string_view> field) {
  if (!field) return std::nullopt;
  const std::vector<std::string_view> ids = Words(*field);
  if (ids.size() != 4) return std::nullopt;
  return NumberOf<Id>(ids[1]);
}

std::optional<std::vector<gid_t>> Groups(std::optional<std::string_view> field) {
  if (!field) return std::nullopt;
  std::vector<gid_t> groups;
  for (const std::string_view word : Words(*field)) {
    const std::optional<gid_t> group = NumberOf<gid_t>(word);
    if (!group) return std::nullopt;
    groups.push_back(*group);
  }
  std::sort(groups.begin(), groups.end());
  return groups;
}

// The one word of a line.
std::optional<std::string_view> Word(std::optional<std::string_view> field) {
  if (!field) return std::nullopt;
  const std::vector<std::string_view> words = Words(*field);
  if (words.size() != 1) return std::nullopt;
  return words.front();
}

void ReadStatus(HostCalls& calls, ProcessIdentity& identity) {
  const std::optional<std::string> status = ReadProcFile(calls, "/proc/self/status");
  if (!status) return;
  identity.uid = EffectiveId<uid_t>(Field(*status, "Uid"));
  identity.gid = EffectiveId<gid_t>(Field(*status, "Gid"));
  identity.groups = Groups(Field(*status, "Groups"));
  if (const auto capabilities = Word(Field(*status, "CapEff")); capabilities && capabilities->size() == 16) {
    identity.capabilities = NumberOf<std::uint64_t>(*capabilities, 16);
  }
  if (const auto flag = Word(Field(*status, "NoNewPrivs")); flag == "0" || flag == "1") identity.no_new_privs = flag == "1";
  const auto mode = Word(Field(*status, "Seccomp"));
  if (mode == "0") identity.seccomp = SeccompMode::kDisabled;
  if (mode == "1") identity.seccomp = SeccompMode::kStrict;
  if (mode == "2") identity.seccomp = SeccompMode::kFilter;
}

std::optional<UserNamespace> UserNamespaceOf(HostCalls& calls) {
  const Descriptor space(calls, OpenOn(calls, "/proc/self/ns/user", NSFS_MAGIC));
  if (!space.ok()) return std::nullopt;
  struct stat status;
  if (FileSystemError(-calls.Fstat(space.get(), &status), kDuring) != 0) return std::nullopt;
  return status.st_ino == kInitialUserNamespaceInode ? UserNamespace::kInitial : UserNamespace::kNested;
}

std::optional<std::string> SecurityLabel(HostCalls& calls) {
  std::optional<std::string> label = ReadProcFile(calls, "/proc/self/attr/current");
  while (label && !label->empty() && (label->back() == '\n' || label->back() == '\0')) label->pop_back();
  return label;
}

// The ids /proc/self/status did not give, from the calls that answer them without /proc (a
// sandbox may have none): every process has ids, and a baseline must record the ones it asked as.
void FillMissingIds(HostCalls& calls, ProcessIdentity& identity) {
  if (identity.uid && identity.gid && identity.groups) return;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  if (FileSystemError(-calls.GetIds(&uid, &gid, &groups), kDuring) != 0) return;
  std::sort(groups.begin(), groups.end());
  if (!identity.uid) identity.uid = uid;
  if (!identity.gid) identity.gid = gid;
  if (!identity.groups) identity.groups = std::move(groups);
}

}  // namespace

ProcessIdentity ReadProcessIdentity(HostCalls& calls) {
  ProcessIdentity identity;
  ReadStatus(calls, identity);
  FillMissingIds(calls, identity);
  identity.user_namespace = UserNamespaceOf(calls);
  identity.security_label = SecurityLabel(calls);
  return identity;
}

}  // namespace engine
