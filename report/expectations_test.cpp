/*
 * Checks ParseExpectations on whole texts: one file mixing comments, blank lines, CRLF endings and
 * an unterminated last line is parsed and its results compared field by field, then a table of
 * malformed texts checks the error's line and message. A text with no expectation names the count
 * of lines read, 0 when empty.
 */
#include "report/expectations.h"

#include <gtest/gtest.h>

namespace {

// Holds just the fields under test; the defaulted == lets EXPECT_EQ compare both vectors element
// by element.
struct Parsed {
  std::size_t line;
  bool allow;
  Right right;
  std::wstring path;
  bool operator==(const Parsed&) const = default;
};

TEST(ParseExpectations, ReadsOneExpectationALine) {
  const std::wstring text =
      L"# what the build may do\n"
      L"\n"
      L"   \t\n"
      L"allow read /srv/build\n"
      L"  deny\twrite \t/etc/my folder/ \r\n"  // blanks lead and separate; the path keeps its own
      L"\t# a comment after blanks\n"
      L"allow list relative/path\r\n"
      L"deny read /last line without an end";
  std::vector<Expectation> expectations;
  ExpectationError error;
  ASSERT_TRUE(ParseExpectations(text, &expectations, &error)) << error.line << ": " << error.what.size();
  std::vector<Parsed> parsed;
  for (const Expectation& e : expectations) parsed.push_back({e.line, e.allow, e.right, e.path});
  // The second entry shows leading blanks and runs of spaces or tabs between words being skipped,
  // while the path runs to the line's end, its trailing space kept.
  EXPECT_EQ(parsed, (std::vector<Parsed>{{4, true, Right::kRead, L"/srv/build"},
                                         {5, false, Right::kWrite, L"/etc/my folder/ "},
                                         {7, true, Right::kList, L"relative/path"},
                                         {8, false, Right::kRead, L"/last line without an end"}}));
  EXPECT_EQ(expectations[1].text, L"  deny\twrite \t/etc/my folder/ ");  // as written, CR dropped
}

TEST(ParseExpectations, NamesTheFirstMalformedLine) {
  // Each case gives a text, the 1-based line its error names and the exact message; the zero-byte
  // text is built with an explicit length of 16, since the literal alone would stop at the zero.
  const struct {
    std::wstring text;
    std::size_t line;
    std::wstring what;
  } cases[] = {
      {L"allow read /a\nalow read /b\n", 2, L"expected 'allow' or 'deny', found 'alow'"},
      {L"Allow read /a\n", 1, L"expected 'allow' or 'deny', found 'Allow'"},
      {L"deny\n", 1, L"expected 'read', 'list' or 'write' after 'deny', found nothing"},
      {L"deny execute /bin/sh\n", 1, L"expected 'read', 'list' or 'write' after 'deny', found 'execute'"},
      {L"allow read\n", 1, L"expected a path after 'allow read'"},
      {L"allow read \t \r\n", 1, L"expected a path after 'allow read'"},
      {std::wstring(L"allow read /a\0b\n", 16), 1, L"a path cannot hold a zero byte"},
      {L"", 0, L"no expectation in the file"},
      {L"# only\n\n# comments\n", 3, L"no expectation in the file"},
      {L"\r\n#x\rallow read /a\n", 2, L"no expectation in the file"},  // a bare CR ends no line
  };
  for (const auto& c : cases) {
    // Tags a failure with its case's expected line.
    SCOPED_TRACE(testing::PrintToString(c.line));
    std::vector<Expectation> expectations;
    ExpectationError error;
    EXPECT_FALSE(ParseExpectations(c.text, &expectations, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.what, c.what);
  }
}

}  // namespace
