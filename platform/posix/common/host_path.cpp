/*
 * Normalises absolute wide paths lexically and joins host byte paths, all without touching the
 * file system.
 */
#include "platform/posix/common/host_path.h"

#include <vector>

namespace platform_posix {

namespace {
constexpr bool IsDot(std::wstring_view s) { return s.size() == 1 && s[0] == L'.'; }
constexpr bool IsDotDot(std::wstring_view s) { return s.size() == 2 && s[0] == L'.' && s[1] == L'.'; }
}  // namespace

std::optional<std::wstring> NormaliseAbsolutePath(std::wstring_view path, PathSeparators separators) {
  const bool backslash_separates = separators == PathSeparators::kSlashOrBackslash;
  // With slash-only separators a backslash is an ordinary name character, so "/a\\b" is one
  // segment.
  const auto is_separator = [backslash_separates](wchar_t c) { return c == L'/' || (backslash_separates && c == L'\\'); };
  // Empty paths, relative paths and paths containing NUL are refused.
  if (path.empty() || !is_separator(path.front()) || path.find(L'\0') != std::wstring_view::npos) {
    return std::nullopt;
  }
  std::vector<std::wstring_view> segments;
  std::size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && is_separator(path[pos])) ++pos;
    std::size_t end = pos;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::wstring_view segment = path.substr(pos, end - pos);
    // ".." at the root is dropped: "/a//./b/../c" gives "/a/c", and "/../x" gives "/x".
    if (IsDotDot(segment)) {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && !IsDot(segment)) {
      segments.push_back(segment);
    }
    pos = end;
  }
  // A path that resolves to nothing, such as "/.." or "///", becomes "/".
  if (segments.empty()) return std::wstring(L"/");
  std::wstring out;
  out.reserve(path.size());
  for (std::wstring_view segment : segments) {
    out.push_back(L'/');
    out.append(segment);
  }
  return out;
}

std::string JoinHostPath(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  // Exactly one slash goes between the parts: "/usr" and "bin" give "/usr/bin", and an empty
  // folder gives "/bin".
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace platform_posix
