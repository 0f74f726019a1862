// App-container profiles: SIDs derived from profile names, and the profiles' folders under
// ${XDG_DATA_HOME:-$HOME/.local/share}/Packages/<name>/AC.
#include <dirent.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/common/host_path.h"
#include "platform/posix/common/host_text.h"
#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/posix/common/errno_table.h"
#include "platform/posix/common/found_paths.h"
#include "platform/posix/common/host_home.h"
#include "platform/posix/common/platform_allocations.h"

namespace {

using platform_posix::AllocateFor;
using platform_posix::JoinHostPath;
using platform_posix::WideFromHostBytes;
using platform_posix::Deallocator;

constexpr std::uint8_t kSidRevision = 1;
constexpr std::uint8_t kAppPackageAuthority = 15;
constexpr std::uint32_t kAppContainerBaseRid = 2;
constexpr int kDerivedRids = 7;
constexpr std::size_t kMaxProfileName = 64;

// A SID as the platform lays it out: revision, sub-authority count, 48-bit authority, then the
// sub-authorities.
struct Sid {
  std::uint8_t revision;
  std::uint8_t sub_authority_count;
  std::uint8_t authority[6];
  std::uint32_t sub_authority[1 + kDerivedRids];
};

using DerivedRids = std::array<std::uint32_t, kDerivedRids>;

// The profile name in lower case when it is one the platform accepts.
template <class Char>
std::optional<std::string> CanonicalProfileName(std::basic_string_view<Char> name) {
  if (name.empty() || name.size() > kMaxProfileName) return std::nullopt;
  std::string lower;
  for (Char c : name) {
    const auto u = static_cast<std::uint32_t>(c);
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                    u == '-' || u == '_';
    if (!ok) return std::nullopt;
    lower.push_back(static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u));
  }
  return lower;
}

// The first 28 bytes of the SHA-256 digest of the lower-case name, as seven little-endian
// numbers: the same name gives the same SID in every run and every release.
DerivedRids RidsFor(const std::string& canonical_name) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, canonical_name.size(), reinterpret_cast<const std::uint8_t*>(canonical_name.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest;
  sha256_digest(&context, digest.size(), digest.data());
  DerivedRids rids;
  for (int i = 0; i < kDerivedRids; ++i) {
    rids[i] = std::uint32_t{digest[4 * i]} | std::uint32_t{digest[4 * i + 1]} << 8 |
              std::uint32_t{digest[4 * i + 2]} << 16 | std::uint32_t{digest[4 * i + 3]} << 24;
  }
  return rids;
}

bool IsWellFormed(const Sid* sid) {
  return sid && sid->revision == kSidRevision && sid->sub_authority_count >= 1 &&
         sid->sub_authority_count <= 1 + kDerivedRids;
}

// The derived sub-authorities of an app-container SID in text form "S-1-15-2-r1-…-r7".
std::optional<DerivedRids> ParseAppContainerSid(std::wstring_view text) {
  constexpr std::wstring_view kPrefix = L"S-1-15-2-";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  DerivedRids rids;
  for (int i = 0; i < kDerivedRids; ++i) {
    if (i > 0) {
      if (!text.starts_with(L'-')) return std::nullopt;
      text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9' && digits < 10) {
      value = value * 10 + static_cast<std::uint64_t>(text[digits] - L'0');
      ++digits;
    }
    if (digits == 0 || value > 0xFFFFFFFFu) return std::nullopt;
    rids[i] = static_cast<std::uint32_t>(value);
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return rids;
}

// The profile names this process derived SIDs from, exactly as given, by their derived
// sub-authorities: a SID does not give its name back, and the exact name is looked for first.
class DerivedNames {
 public:
  void Remember(const DerivedRids& rids, std::string name) {
    std::lock_guard lock(mutex_);
    names_.emplace(rids, std::move(name));
  }
  std::vector<std::string> For(const DerivedRids& rids) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto [it, end] = names_.equal_range(rids); it != end; ++it) out.push_back(it->second);
    return out;
  }

 private:
  std::mutex mutex_;
  std::multimap<DerivedRids, std::string> names_;
};

DerivedNames& TheDerivedNames() {
  static DerivedNames names;
  return names;
}

std::optional<std::string> PackagesFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return JoinHostPath(data, "Packages");
  if (const std::optional<std::string> home = platform_posix::HomeDirectory()) {
    return JoinHostPath(*home, ".local/share/Packages");
  }
  return std::nullopt;
}

// The name of the entry of `packages` whose profile name derives `rids`: a name this process
// derived the SID from, as given, when `packages` holds it (which needs only search permission);
// otherwise the first entry in byte order whose name derives it in another letter case.
HRESULT FindProfile(const std::string& packages, const DerivedRids& rids, std::string* found) {
  for (std::string& name : TheDerivedNames().For(rids)) {
    struct stat st;
    if (stat(JoinHostPath(packages, name).c_str(), &st) == 0) {
      *found = std::move(name);
      return S_OK;
    }
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(packages.c_str()), closedir);
  if (!dir) return platform_posix::FileSystemAnswer(errno, "cannot read the profiles folder");
  bool any = false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    const std::optional<std::string> canonical = CanonicalProfileName(name);
    if (!canonical || *canonical == "." || *canonical == "..") continue;
    if (RidsFor(*canonical) != rids) continue;
    if (!any || name < *found) *found = name;
    any = true;
  }
  return any ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

}  // namespace

HRESULT DeriveAppContainerSidFromAppContainerName(PCWSTR name, PSID* sid) {
  if (!sid) return E_POINTER;
  *sid = nullptr;
  if (!name) return E_INVALIDARG;
  const std::wstring_view given(name);
  const std::optional<std::string> canonical = CanonicalProfileName(given);
  if (!canonical) return E_INVALIDARG;
  const DerivedRids rids = RidsFor(*canonical);
  TheDerivedNames().Remember(rids, std::string(given.begin(), given.end()));  // ASCII only, checked above
  auto* made = static_cast<Sid*>(AllocateFor(Deallocator::FreeSid, sizeof(Sid)));
  made->revision = kSidRevision;
  made->sub_authority_count = 1 + kDerivedRids;
  made->authority[5] = kAppPackageAuthority;
  made->sub_authority[0] = kAppContainerBaseRid;
  std::copy(rids.begin(), rids.end(), made->sub_authority + 1);
  *sid = made;
  return S_OK;
}

BOOL ConvertSidToStringSidW(PSID sid, PWSTR* text) {
  const auto* s = static_cast<const Sid*>(sid);
  if (!text || !IsWellFormed(s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::uint64_t authority = 0;
  for (std::uint8_t byte : s->authority) authority = authority << 8 | byte;
  std::wstring out = L"S-" + std::to_wstring(s->revision) + L"-" + std::to_wstring(authority);
  for (int i = 0; i < s->sub_authority_count; ++i) out += L"-" + std::to_wstring(s->sub_authority[i]);
  *text = platform_posix::CopyTextFor(Deallocator::LocalFree, out);
  return TRUE;
}

HRESULT GetAppContainerFolderPath(PCWSTR sidText, PWSTR* path) {
  if (!path) return E_POINTER;
  *path = nullptr;
  if (!sidText) return E_INVALIDARG;
  const std::optional<DerivedRids> rids = ParseAppContainerSid(sidText);
  if (!rids) return E_INVALIDARG;
  const std::optional<std::string> packages = PackagesFolder();
  if (!packages) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  std::string profile;
  const HRESULT hr = FindProfile(*packages, *rids, &profile);
  if (FAILED(hr)) return hr;
  std::wstring folder = WideFromHostBytes(JoinHostPath(JoinHostPath(*packages, profile), "AC"));
  *path = platform_posix::CopyTextFor(Deallocator::CoTaskMemFree, folder);
  platform_posix::RememberFoundPath(std::move(folder));  // looked up again as text, it must reach these bytes
  return S_OK;
}

void* FreeSid(PSID sid) {
  if (sid) platform_posix::ReleaseFrom(platform_posix::Deallocator::FreeSid, sid);
  return nullptr;
}

void CoTaskMemFree(void* memory) {
  if (memory) platform_posix::ReleaseFrom(platform_posix::Deallocator::CoTaskMemFree, memory);
}
