/*
 * Turns the text given to a folder lookup into its normalised form and into the host bytes opened.
 * HostPathForLookup runs normalisation, then byte conversion, and refuses with E_INVALIDARG when
 * either fails. PathAllocCanonicalize shows the same normalisation, in text the caller frees with
 * LocalFree.
 */
#include "platform/posix/storage/lookup_path.h"

#include "platform/path.h"
#include "platform/posix/common/found_paths.h"
#include "platform/posix/common/host_path.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/platform_allocations.h"

namespace platform_posix {

std::optional<std::wstring> NormaliseLookupPath(std::wstring_view path) {
  // A path the layer found on the host keeps "\" as a byte of a name; any other text treats it as
  // a separator.
  return NormaliseAbsolutePath(path, IsFoundPath(path) ? PathSeparators::kSlashOnly : PathSeparators::kSlashOrBackslash);
}

HRESULT HostPathForLookup(std::wstring_view path, std::string* host) {
  const std::optional<std::wstring> normalised = NormaliseLookupPath(path);
  if (!normalised) return E_INVALIDARG;
  std::optional<std::string> bytes = HostBytesFromWide(*normalised);
  if (!bytes) return E_INVALIDARG;
  *host = std::move(*bytes);
  return S_OK;
}

}  // namespace platform_posix

HRESULT PathAllocCanonicalize(PCWSTR path, ULONG /*flags*/, PWSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // *out is already null here, so a null or refused path returns E_INVALIDARG with nothing to
  // free.
  if (!path) return E_INVALIDARG;
  const std::optional<std::wstring> normalised = platform_posix::NormaliseLookupPath(path);
  if (!normalised) return E_INVALIDARG;
  *out = platform_posix::CopyTextFor(platform_posix::Deallocator::LocalFree, *normalised);
  return S_OK;
}
