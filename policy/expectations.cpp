#include "policy/expectations.h"

#include <map>
#include <utility>

#include <boost/format.hpp>

#include "words/policy_words.h"
#include "words/report_words.h"
#include "words/right_names.h"

namespace {

constexpr bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Whether `c` shows as a blank or as nothing, other than a space or a tab: a control that moves
// or clears (CR, VT, FF, NEL), a Unicode space or separator, a zero-width space or a byte-order
// mark. A path that ends in one most likely names nothing.
constexpr bool IsInvisible(wchar_t c) {
  return c == L'\r' || c == L'\v' || c == L'\f' || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// The next word of `rest`, which loses it and the blanks after it.
std::wstring_view NextWord(std::wstring_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::wstring_view word = rest.substr(0, end);
  while (end < rest.size() && IsBlank(rest[end])) ++end;
  rest.remove_prefix(end);
  return word;
}

// `word` quoted for a message, or "nothing" for none.
std::wstring Found(std::wstring_view word) {
  return word.empty() ? std::wstring(NothingFound) : (boost::wformat(FoundWordFormat) % std::wstring(word)).str();
}

// Whether `path` holds "**" other than as its whole last segment.
bool MisplacesSubtreeMarker(std::wstring_view path) {
  const std::size_t first = path.find(L"**");
  if (first == std::wstring_view::npos) return false;
  const bool last_segment = path == L"**" || (path.ends_with(L"/**") && first == path.size() - 2);
  return !last_segment;
}

// Reads `rest`, the path of a line (not empty), "~" under `home`: the path to try into `*tried`
// and whether it names a tree into `*subtree`; false with `*what` when it cannot mean what it
// says.
bool ParsePath(std::wstring_view rest, const std::wstring& home, std::wstring* tried, bool* subtree,
               std::wstring* what) {
  if (rest.find(L'\0') != std::wstring_view::npos) {
    *what = ZeroBytePath;
    return false;
  }
  if (IsBlank(rest.back())) {
    *what = BlankAtLineEnd;
    return false;
  }
  if (IsInvisible(rest.back())) {
    *what = InvisibleAtLineEnd;
    return false;
  }
  if (MisplacesSubtreeMarker(rest)) {
    *what = MisplacedSubtreeMarker;
    return false;
  }
  *tried = rest;
  if (rest.front() == L'~') {
    if (rest.size() > 1 && rest[1] != L'/') {
      *what = (boost::wformat(OtherHomeFormat) % std::wstring(rest.substr(0, rest.find(L'/')))).str();
      return false;
    }
    if (home.empty()) {
      *what = NoHomeForTilde;
      return false;
    }
    *tried = home + std::wstring(rest.substr(1));
  }
  *subtree = *tried == L"**" || tried->ends_with(L"/**");
  if (*subtree) {
    tried->resize(tried->size() - 2);
    // The root's own name: "/" alone stays, "a/" and "a//" are "a", and nothing is the working folder.
    while (tried->size() > 1 && tried->back() == L'/') tried->pop_back();
    if (tried->empty()) *tried = L".";
  }
  return true;
}

// Reads the rest of an "exclude" line, `rest`; false with `*what` when it is malformed.
bool ParseExclusion(std::wstring_view rest, const std::wstring& home, Exclusion* exclusion, std::wstring* what) {
  if (rest.empty()) {
    *what = ExpectedExcludedPath;
    return false;
  }
  exclusion->path = rest;
  return ParsePath(rest, home, &exclusion->tried, &exclusion->subtree, what);
}

// Reads one line that is neither blank nor a comment, "~" read under `home`: an expectation, or
// (when `exclusion` is given) an exclusion, which `*excludes` then says; false with `*what` when
// it is malformed.
bool ParseLine(std::wstring_view line, const std::wstring& home, Expectation* expectation, Exclusion* exclusion,
               bool* excludes, std::wstring* what) {
  std::wstring_view rest = line;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  const std::wstring_view want = NextWord(rest);
  *excludes = exclusion != nullptr && want == kExcludeWord.wide_view();
  if (*excludes) return ParseExclusion(rest, home, exclusion, what);
  if (want != kAllowWord.wide_view() && want != kDenyWord.wide_view()) {
    *what = (boost::wformat(ExpectedWantFormat) % Found(want)).str();
    return false;
  }
  const std::wstring_view right = NextWord(rest);
  const std::optional<Right> named = ParseRight(right);
  if (!named) {
    *what = (boost::wformat(ExpectedRightFormat) % std::wstring(want) % Found(right)).str();
    return false;
  }
  expectation->right = *named;
  if (rest.empty()) {
    *what = (boost::wformat(ExpectedPathFormat) % std::wstring(want) % std::wstring(right)).str();
    return false;
  }
  expectation->allow = want == kAllowWord.wide_view();
  expectation->path = rest;
  return ParsePath(rest, home, &expectation->tried, &expectation->subtree, what);
}

// Whether `expectation` repeats the root and right of a subtree rule before it in `seen`, which
// it joins; `*what` then says which line it repeats.
bool RepeatsSubtree(const Expectation& expectation, std::map<std::pair<std::wstring, Right>, std::size_t>& seen,
                    std::wstring* what) {
  if (!expectation.subtree) return false;
  const auto [at, added] = seen.try_emplace({expectation.tried, expectation.right}, expectation.line);
  if (added) return false;
  *what = (boost::wformat(RepeatedSubtreeFormat) % WideRightName(expectation.right) % at->second).str();
  return true;
}

}  // namespace

bool ParseExpectations(std::wstring_view text, const std::wstring& home, std::vector<Expectation>* expectations,
                       std::vector<ExpectationError>* errors, std::vector<Exclusion>* exclusions) {
  std::size_t number = 0;
  std::map<std::pair<std::wstring, Right>, std::size_t> subtrees;  // the line of each subtree rule's root and right
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);
    if (line.ends_with(L'\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos || line[first] == L'#') continue;
    Expectation expectation;
    expectation.line = number;
    expectation.text = line;
    Exclusion exclusion;
    exclusion.line = number;
    bool excludes = false;
    ExpectationError error{number, {}};
    if (!ParseLine(line, home, &expectation, exclusions ? &exclusion : nullptr, &excludes, &error.what)) {
      errors->push_back(std::move(error));
    } else if (excludes) {
      exclusions->push_back(std::move(exclusion));
    } else if (RepeatsSubtree(expectation, subtrees, &error.what)) {
      errors->push_back(std::move(error));
    } else {
      expectations->push_back(std::move(expectation));
    }
  }
  if (expectations->empty() && errors->empty()) {  // a file that checks nothing must not pass for one that holds
    errors->push_back({number, NoExpectation});
  }
  return errors->empty();
}

