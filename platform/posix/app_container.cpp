// App-container profiles: SIDs derived from profile names, and the profiles' folders under
// ${XDG_DATA_HOME:-$HOME/.local/share}/Packages/<name>/AC.
#include <dirent.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "platform/host_path.h"
#include "platform/host_text.h"
#include "platform/kernel.h"
#include "platform/security.h"
#include "platform/posix/errno_table.h"
#include "platform/posix/platform_allocations.h"
#include "platform/posix/sha256.h"

namespace {

using platform_posix::AllocateFor;
using platform_posix::Deallocator;

// The SID written by DeriveAppContainerSidFromAppContainerName has revision 1, authority 15 and
// first sub-authority 2. That is why its text form starts "S-1-15-2-", the prefix
// ParseAppContainerSid requires.
constexpr std::uint8_t kSidRevision = 1;
constexpr std::uint8_t kAppPackageAuthority = 15;
constexpr std::uint32_t kAppContainerBaseRid = 2;
// Seven 32-bit sub-authorities take the first 28 bytes of the name's SHA-256 digest.
constexpr int kDerivedRids = 7;
// Counted in characters of the name as given, before lowering.
constexpr std::size_t kMaxProfileName = 64;

// A SID as the platform lays it out: revision, sub-authority count, 48-bit authority, then the
// sub-authorities.
struct Sid {
  std::uint8_t revision;
  std::uint8_t sub_authority_count;
  std::uint8_t authority[6];
  // The base RID followed by the seven derived ones. IsWellFormed caps sub_authority_count at this
  // size, so ConvertSidToStringSidW never reads past it.
  std::uint32_t sub_authority[1 + kDerivedRids];
};

using DerivedRids = std::array<std::uint32_t, kDerivedRids>;

// The profile name in lower case when it is one the platform accepts.
template <class Char>
std::optional<std::string> CanonicalProfileName(std::basic_string_view<Char> name) {
  // Letters are folded to lower case, so "App.One" and "app.one" derive the same SID.
  if (name.empty() || name.size() > kMaxProfileName) return std::nullopt;
  std::string lower;
  for (Char c : name) {
    // Widened before comparing, so a wide character outside ASCII cannot match a letter after
    // narrowing. Only ASCII letters, digits, '.', '-' and '_' pass.
    const auto u = static_cast<std::uint32_t>(c);
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                    u == '-' || u == '_';
    if (!ok) return std::nullopt;
    lower.push_back(static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u));
  }
  return lower;
}

DerivedRids RidsFor(const std::string& canonical_name) {
  const auto digest = platform_posix::Sha256(canonical_name);
  DerivedRids rids;
  for (int i = 0; i < kDerivedRids; ++i) {
    // Little-endian per group of four: digest bytes 01 02 03 04 give the RID 0x04030201.
    rids[i] = std::uint32_t{digest[4 * i]} | std::uint32_t{digest[4 * i + 1]} << 8 |
              std::uint32_t{digest[4 * i + 2]} << 16 | std::uint32_t{digest[4 * i + 3]} << 24;
  }
  return rids;
}

// Only the revision and the count are checked. A count from 1 to 8 keeps the formatting loop
// inside sub_authority.
bool IsWellFormed(const Sid* sid) {
  return sid && sid->revision == kSidRevision && sid->sub_authority_count >= 1 &&
         sid->sub_authority_count <= 1 + kDerivedRids;
}

// The derived sub-authorities of an app-container SID in text form "S-1-15-2-r1-…-r7".
std::optional<DerivedRids> ParseAppContainerSid(std::wstring_view text) {
  // Exactly seven decimal fields separated by '-', with nothing after the last one. Leading zeros
  // are accepted, so "007" reads as 7.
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
    // A field stops at 10 digits, so the value cannot overflow 64 bits. An 11th digit is left as
    // text and then fails the '-' or end check. 4294967296 has ten digits but is refused at the
    // next check.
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

// XDG_DATA_HOME is used only when it is absolute, then HOME, again only when absolute. There is no
// fallback to the account database here.
std::optional<std::string> PackagesFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return JoinHostPath(data, "Packages");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinHostPath(home, ".local/share/Packages");
  return std::nullopt;
}

// The name of the entry of `packages` whose profile name derives `rids`; the first in byte
// order when letter case makes several match.
HRESULT FindProfile(const std::string& packages, const DerivedRids& rids, std::string* found) {
  // The directory is closed on every return path. A missing Packages folder gives ENOENT, reported
  // as ERROR_FILE_NOT_FOUND.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(packages.c_str()), closedir);
  if (!dir) return platform_posix::HresultFromErrno(errno);
  bool any = false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    const std::optional<std::string> canonical = CanonicalProfileName(name);
    // "." and ".." pass CanonicalProfileName because dots are allowed, so they are skipped here.
    if (!canonical || *canonical == "." || *canonical == "..") continue;
    if (RidsFor(*canonical) != rids) continue;
    // Entries are compared by their own spelling, so the answer does not depend on readdir order.
    // "App" (0x41) wins over "app".
    if (!any || name < *found) *found = name;
    any = true;
  }
  // A readdir error ends the loop just like the end of the listing does.
  return any ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

}  // namespace

// `*sid` is cleared first, so it stays null on every failure after the pointer check.
HRESULT DeriveAppContainerSidFromAppContainerName(PCWSTR name, PSID* sid) {
  if (!sid) return E_POINTER;
  *sid = nullptr;
  if (!name) return E_INVALIDARG;
  try {
    const std::optional<std::string> canonical = CanonicalProfileName(std::wstring_view(name));
    if (!canonical) return E_INVALIDARG;
    // The caller releases the SID with FreeSid, the deallocator registered with this block.
    auto* made = static_cast<Sid*>(AllocateFor(Deallocator::FreeSid, sizeof(Sid)));
    if (!made) return E_OUTOFMEMORY;
    made->revision = kSidRevision;
    made->sub_authority_count = 1 + kDerivedRids;
    made->authority[5] = kAppPackageAuthority;
    made->sub_authority[0] = kAppContainerBaseRid;
    const DerivedRids rids = RidsFor(*canonical);
    // The derived RIDs fill sub_authority[1..7] and give the text "S-1-15-2-r1-…-r7".
    std::copy(rids.begin(), rids.end(), made->sub_authority + 1);
    *sid = made;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// Failure is reported through SetLastError and FALSE, and `*text` is left untouched.
BOOL ConvertSidToStringSidW(PSID sid, PWSTR* text) {
  const auto* s = static_cast<const Sid*>(sid);
  if (!text || !IsWellFormed(s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::uint64_t authority = 0;
  // The authority is read big-endian: bytes 0,0,0,0,0,15 give 15.
  for (std::uint8_t byte : s->authority) authority = authority << 8 | byte;
  std::wstring out = L"S-" + std::to_wstring(s->revision) + L"-" + std::to_wstring(authority);
  for (int i = 0; i < s->sub_authority_count; ++i) out += L"-" + std::to_wstring(s->sub_authority[i]);
  // The caller releases the text with LocalFree.
  auto* block = static_cast<wchar_t*>(AllocateFor(Deallocator::LocalFree, (out.size() + 1) * sizeof(wchar_t)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::wmemcpy(block, out.c_str(), out.size() + 1);
  *text = block;
  return TRUE;
}

// SHA-256 cannot be reversed, so the profile's name is found by hashing every entry of the
// Packages folder and comparing the result with the RIDs parsed from the text.
HRESULT GetAppContainerFolderPath(PCWSTR sidText, PWSTR* path) {
  if (!path) return E_POINTER;
  *path = nullptr;
  if (!sidText) return E_INVALIDARG;
  try {
    const std::optional<DerivedRids> rids = ParseAppContainerSid(sidText);
    if (!rids) return E_INVALIDARG;
    const std::optional<std::string> packages = PackagesFolder();
    // This code means no usable data folder or home was found. A Packages folder that cannot be
    // opened gives its own errno code instead.
    if (!packages) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    std::string profile;
    const HRESULT hr = FindProfile(*packages, *rids, &profile);
    if (FAILED(hr)) return hr;
    // The path uses the entry's own spelling. The AC folder is not checked for existence.
    const std::wstring folder = WideFromHostBytes(JoinHostPath(JoinHostPath(*packages, profile), "AC"));
    // The caller releases the path with CoTaskMemFree.
    auto* block = static_cast<wchar_t*>(AllocateFor(Deallocator::CoTaskMemFree, (folder.size() + 1) * sizeof(wchar_t)));
    if (!block) return E_OUTOFMEMORY;
    std::wmemcpy(block, folder.c_str(), folder.size() + 1);
    *path = block;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
