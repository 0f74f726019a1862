#include "access/account_resolution.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace engine {
namespace {

// The largest id a process can take: (uid_t)-1 and (gid_t)-1 mean "no change" to the kernel.
constexpr std::uint64_t kLargestId = std::uint64_t{0xFFFFFFFF} - 1;

// `text` as an id when it is decimal digits alone; none otherwise. `*past_largest` says that
// it is digits alone but no id can be that large.
std::optional<std::uint32_t> IdOf(std::string_view text, bool* past_largest) {
  *past_largest = false;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > kLargestId) {
    *past_largest = true;
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

AccountResolution Failed(int error) {
  AccountResolution resolution;
  resolution.end = AccountResolution::End::kFailed;
  resolution.error = error;
  return resolution;
}

AccountResolution Unknown(AccountResolution::End end, std::string_view text, bool past_largest) {
  AccountResolution resolution;
  resolution.end = end;
  resolution.unknown = std::string(text);
  resolution.past_largest = past_largest;
  return resolution;
}

// The account USER names: by name first, then by uid (with its entry when it has one).
AccountResolution ResolveUser(const AccountDatabase& database, std::string_view user) {
  std::optional<AccountEntry> entry;
  if (const int error = database.UserNamed(std::string(user), &entry)) return Failed(error);
  bool past_largest = false;
  const std::optional<std::uint32_t> uid = entry ? std::nullopt : IdOf(user, &past_largest);
  if (!entry && !uid) return Unknown(AccountResolution::End::kUnknownUser, user, past_largest);
  if (!entry) {
    if (const int error = database.UserWithId(*uid, &entry)) return Failed(error);
  }
  AccountResolution resolution;
  if (entry) {
    resolution.target = {entry->uid, entry->gid, {}, entry->name, entry->home, entry->shell};
  } else {
    resolution.target.uid = *uid;
    resolution.target.gid = *uid;
  }
  return resolution;
}

// The gid GROUP names: by name first, then by number.
AccountResolution ResolveGroup(const AccountDatabase& database, std::string_view group, AccountResolution user) {
  std::optional<gid_t> gid;
  if (const int error = database.GroupNamed(std::string(group), &gid)) return Failed(error);
  bool past_largest = false;
  if (!gid) gid = IdOf(group, &past_largest);
  if (!gid) return Unknown(AccountResolution::End::kUnknownGroup, group, past_largest);
  user.target.gid = *gid;
  return user;
}

}  // namespace

AccountResolution ResolveAccount(const AccountDatabase& database, std::string_view account) {
  const std::size_t colon = account.find(':');
  AccountResolution resolution = ResolveUser(database, account.substr(0, colon));
  if (resolution.end != AccountResolution::End::kResolved) return resolution;
  if (colon != std::string_view::npos) {
    resolution = ResolveGroup(database, account.substr(colon + 1), std::move(resolution));
    if (resolution.end != AccountResolution::End::kResolved) return resolution;
  }
  AccountTarget& target = resolution.target;
  if (target.name) {
    if (const int error = database.GroupsOf(*target.name, target.gid, &target.groups)) return Failed(error);
  }
  return resolution;
}

AccountResolution TargetOfIds(const AccountDatabase& database, uid_t uid, gid_t gid, std::vector<gid_t> groups) {
  std::optional<AccountEntry> entry;
  if (const int error = database.UserWithId(uid, &entry)) return Failed(error);
  AccountResolution resolution;
  AccountTarget& target = resolution.target;
  target.uid = uid;
  target.gid = gid;
  std::sort(groups.begin(), groups.end());
  target.groups = std::move(groups);
  if (entry) {
    target.name = entry->name;
    target.home = entry->home;
    target.shell = entry->shell;
  }
  return resolution;
}

}  // namespace engine
