#include "report/expectations.h"

#include <map>
#include <utility>

#include <boost/format.hpp>

#include "report/report_words.h"

namespace {

constexpr bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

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

// Reads one line that is neither blank nor a comment, "~" read under `home`; false with `*what`
// when it is malformed.
bool ParseLine(std::wstring_view line, const std::wstring& home, Expectation* expectation, std::wstring* what) {
  std::wstring_view rest = line;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  const std::wstring_view want = NextWord(rest);
  if (want != L"allow" && want != L"deny") {
    *what = (boost::wformat(ExpectedWantFormat) % Found(want)).str();
    return false;
  }
  const std::wstring_view right = NextWord(rest);
  if (right == L"read") {
    expectation->right = Right::kRead;
  } else if (right == L"list") {
    expectation->right = Right::kList;
  } else if (right == L"write") {
    expectation->right = Right::kWrite;
  } else {
    *what = (boost::wformat(ExpectedRightFormat) % std::wstring(want) % Found(right)).str();
    return false;
  }
  if (rest.empty()) {
    *what = (boost::wformat(ExpectedPathFormat) % std::wstring(want) % std::wstring(right)).str();
    return false;
  }
  if (rest.find(L'\0') != std::wstring_view::npos) {
    *what = ZeroBytePath;
    return false;
  }
  // "/x/** " would be an exact path whose last name is "** ", most likely missing, so a "deny" on
  // it would hold for nothing: blanks after the subtree marker are a slip, not a name.
  std::wstring_view trimmed = rest;
  while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
  if (trimmed.size() != rest.size() && (trimmed == L"**" || trimmed.ends_with(L"/**"))) {
    *what = BlanksAfterSubtree;
    return false;
  }
  expectation->allow = want == L"allow";
  expectation->path = rest;
  expectation->tried = rest;
  if (rest.front() == L'~') {
    if (rest.size() > 1 && rest[1] != L'/') {
      *what = (boost::wformat(OtherHomeFormat) % std::wstring(rest.substr(0, rest.find(L'/')))).str();
      return false;
    }
    if (home.empty()) {
      *what = NoHomeForTilde;
      return false;
    }
    expectation->tried = home + std::wstring(rest.substr(1));
  }
  std::wstring& tried = expectation->tried;
  if (tried == L"**" || tried.ends_with(L"/**")) {
    expectation->subtree = true;
    tried.resize(tried.size() - 2);
    // The root's own name: "/" alone stays, "a/" and "a//" are "a", and nothing is the working folder.
    while (tried.size() > 1 && tried.back() == L'/') tried.pop_back();
    if (tried.empty()) tried = L".";
  }
  return true;
}

// Whether `expectation` repeats the root and right of a subtree rule before it in `seen`, which
// it joins; `*what` then says which line it repeats.
bool RepeatsSubtree(const Expectation& expectation, std::map<std::pair<std::wstring, Right>, std::size_t>& seen,
                    std::wstring* what) {
  if (!expectation.subtree) return false;
  const auto [at, added] = seen.try_emplace({expectation.tried, expectation.right}, expectation.line);
  if (added) return false;
  *what = (boost::wformat(RepeatedSubtreeFormat) % RightName(expectation.right) % at->second).str();
  return true;
}

}  // namespace

bool ParseExpectations(std::wstring_view text, const std::wstring& home, std::vector<Expectation>* expectations,
                       std::vector<ExpectationError>* errors) {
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
    ExpectationError error{number, {}};
    if (ParseLine(line, home, &expectation, &error.what) && !RepeatsSubtree(expectation, subtrees, &error.what)) {
      expectations->push_back(std::move(expectation));
    } else {
      errors->push_back(std::move(error));
    }
  }
  if (expectations->empty() && errors->empty()) {  // a file that checks nothing must not pass for one that holds
    errors->push_back({number, NoExpectation});
  }
  return errors->empty();
}

const wchar_t* RightName(Right right) {
  switch (right) {
    case Right::kRead: return L"read";
    case Right::kList: return L"list";
    case Right::kWrite: return L"write";
  }
  return L"";
}
