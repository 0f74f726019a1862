#include "policy/expectations.h"

#include <map>
#include <utility>

#include <boost/format.hpp>

#include "console/console_text.h"
#include "words/policy_words.h"
#include "words/report_words.h"
#include "words/right_names.h"

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `text` ends in a character that shows as a blank or as nothing, other than a space or
// a tab: a control that moves or clears (CR, VT, FF, NEL), a Unicode space or separator, a
// zero-width space or a byte-order mark, each as UTF-8 writes it (a sequence that starts with
// its lead byte, so no byte before it can make it another character). A path that ends in one
// most likely names nothing.
bool EndsInvisibly(std::string_view text) {
  static constexpr std::string_view kInvisible[] = {
      "\r", "\v", "\f", "\u0085", "\u00A0", "\u1680", "\u180E", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u200B", "\u2028", "\u2029",
      "\u202F", "\u205F", "\u3000", "\uFEFF"};
  for (const std::string_view invisible : kInvisible) {
    if (text.ends_with(invisible)) return true;
  }
  return false;
}

// The next word of `rest`, which loses it and the blanks after it.
std::string_view NextWord(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  while (end < rest.size() && IsBlank(rest[end])) ++end;
  rest.remove_prefix(end);
  return word;
}

// `word` quoted for a message, or "nothing" for none.
std::wstring Found(std::string_view word) {
  return word.empty() ? std::wstring(NothingFound) : (boost::wformat(FoundWordFormat) % TextOfHostBytes(word)).str();
}

// Whether `path` holds "**" other than as its whole last segment.
bool MisplacesSubtreeMarker(std::string_view path) {
  const std::size_t first = path.find("**");
  if (first == std::string_view::npos) return false;
  const bool last_segment = path == "**" || (path.ends_with("/**") && first == path.size() - 2);
  return !last_segment;
}

// Reads `rest`, the path of a line (not empty), "~" under `home`: the path to try into `*tried`
// and whether it names a tree into `*subtree`; false with `*what` when it cannot mean what it
// says.
bool ParsePath(std::string_view rest, const std::string& home, std::string* tried, bool* subtree,
               std::wstring* what) {
  if (rest.find('\0') != std::string_view::npos) {
    *what = ZeroBytePath;
    return false;
  }
  if (IsBlank(rest.back())) {
    *what = BlankAtLineEnd;
    return false;
  }
  if (EndsInvisibly(rest)) {
    *what = InvisibleAtLineEnd;
    return false;
  }
  if (MisplacesSubtreeMarker(rest)) {
    *what = MisplacedSubtreeMarker;
    return false;
  }
  *tried = rest;
  if (rest.front() == '~') {
    if (rest.size() > 1 && rest[1] != '/') {
      *what = (boost::wformat(OtherHomeFormat) % TextOfHostBytes(rest.substr(0, rest.find('/')))).str();
      return false;
    }
    if (home.empty()) {
      *what = NoHomeForTilde;
      return false;
    }
    *tried = home + std::string(rest.substr(1));
  }
  *subtree = *tried == "**" || tried->ends_with("/**");
  if (*subtree) {
    tried->resize(tried->size() - 2);
    // The root's own name: "/" alone stays, "a/" and "a//" are "a", and nothing is the working folder.
    while (tried->size() > 1 && tried->back() == '/') tried->pop_back();
    if (tried->empty()) *tried = ".";
  }
  return true;
}

// Reads the rest of an "exclude" line, `rest`; false with `*what` when it is malformed.
bool ParseExclusion(std::string_view rest, const std::string& home, Exclusion* exclusion, std::wstring* what) {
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
bool ParseLine(std::string_view line, const std::string& home, Expectation* expectation, Exclusion* exclusion,
               bool* excludes, std::wstring* what) {
  std::string_view rest = line;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  const std::string_view want = NextWord(rest);
  *excludes = exclusion != nullptr && want == kExcludeWord.view();
  if (*excludes) return ParseExclusion(rest, home, exclusion, what);
  if (want != kAllowWord.view() && want != kDenyWord.view()) {
    *what = (boost::wformat(ExpectedWantFormat) % Found(want)).str();
    return false;
  }
  const std::string_view right = NextWord(rest);
  const std::optional<Right> named = ParseRight(right);
  if (!named) {
    *what = (boost::wformat(ExpectedRightFormat) % TextOfHostBytes(want) % Found(right)).str();
    return false;
  }
  expectation->right = *named;
  if (rest.empty()) {
    *what = (boost::wformat(ExpectedPathFormat) % TextOfHostBytes(want) % TextOfHostBytes(right)).str();
    return false;
  }
  expectation->allow = want == kAllowWord.view();
  expectation->path = rest;
  return ParsePath(rest, home, &expectation->tried, &expectation->subtree, what);
}

// Whether `expectation` repeats the root and right of a subtree rule before it in `seen`, which
// it joins; `*what` then says which line it repeats.
bool RepeatsSubtree(const Expectation& expectation, std::map<std::pair<std::string, Right>, std::size_t>& seen,
                    std::wstring* what) {
  if (!expectation.subtree) return false;
  const auto [at, added] = seen.try_emplace({expectation.tried, expectation.right}, expectation.line);
  if (added) return false;
  *what = (boost::wformat(RepeatedSubtreeFormat) % WideRightName(expectation.right) % at->second).str();
  return true;
}

}  // namespace

bool ParseExpectations(std::string_view text, const std::string& home, std::vector<Expectation>* expectations,
                       std::vector<ExpectationError>* errors, std::vector<Exclusion>* exclusions) {
  std::size_t number = 0;
  std::map<std::pair<std::string, Right>, std::size_t> subtrees;  // the line of each subtree rule's root and right
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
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

