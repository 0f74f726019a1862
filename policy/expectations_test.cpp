#include "policy/expectations.h"

#include <gtest/gtest.h>

#include "tests/doubles/catalogue_text.h"
#include "words/policy_words.h"
#include "words/report_words.h"

namespace {

constexpr const wchar_t* kInvisibleAtEnd = InvisibleAtLineEnd;
constexpr const wchar_t* kBlankAtEnd = BlankAtLineEnd;
constexpr const wchar_t* kMisplaced = MisplacedSubtreeMarker;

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
      L"  deny\twrite \t/etc/my folder/\r\n"  // blanks lead and separate; the path keeps its own
      L"\t# a comment after blanks\n"
      L"allow list relative/path\r\n"
      L"deny read /last line without an end";
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  ASSERT_TRUE(ParseExpectations(text, L"/home/u", &expectations, &errors)) << errors.size();
  std::vector<Parsed> parsed;
  for (const Expectation& e : expectations) parsed.push_back({e.line, e.allow, e.right, e.path});
  EXPECT_EQ(parsed, (std::vector<Parsed>{{4, true, Right::kRead, L"/srv/build"},
                                         {5, false, Right::kWrite, L"/etc/my folder/"},
                                         {7, true, Right::kList, L"relative/path"},
                                         {8, false, Right::kRead, L"/last line without an end"}}));
  EXPECT_EQ(expectations[1].text, L"  deny\twrite \t/etc/my folder/");  // as written, CR dropped
}

// Every malformed line is named, in order, not only the first: one run shows all there is to fix.
TEST(ParseExpectations, NamesEveryMalformedLine) {
  const struct {
    std::wstring text;
    std::vector<std::pair<std::size_t, std::wstring>> errors;
  } cases[] = {
      {L"allow read /a\nalow read /b\n", {{2, Said(ExpectedWantFormat, Said(FoundWordFormat, L"alow"))}}},
      {L"Allow read /a\ndeny\nallow read /ok\ndeny execute /bin/sh\n",
       {{1, Said(ExpectedWantFormat, Said(FoundWordFormat, L"Allow"))},
        {2, Said(ExpectedRightFormat, L"deny", NothingFound)},
        {4, Said(ExpectedRightFormat, L"deny", Said(FoundWordFormat, L"execute"))}}},
      {L"allow read\nallow read \t \r\n",
       {{1, Said(ExpectedPathFormat, L"allow", L"read")}, {2, Said(ExpectedPathFormat, L"allow", L"read")}}},
      {std::wstring(L"allow read /a\0b\n", 16), {{1, ZeroBytePath}}},
      {L"deny read ~root/.ssh\n",
       {{1, Said(OtherHomeFormat, L"~root")}}},
      {L"deny write /**\nallow write /tmp/**\ndeny read /**\ndeny write //**\n",
       {{4, Said(RepeatedSubtreeFormat, L"write", 1)}}},
      // A blank ends no name that a line can mean: the path would most likely be missing, and a
      // "deny" on it would hold for nothing. A comment or a blank line may end in one.
      {L"deny read /secret/** \ndeny read **\t\ndeny read /etc/hostname \n# fine \n \t\nallow read /a\t\r\n",
       {{1, kBlankAtEnd}, {2, kBlankAtEnd}, {3, kBlankAtEnd}, {6, kBlankAtEnd}}},
      // Nor does a character that shows as a blank or as nothing: a second CR, a form feed, a
      // no-break space, an ideographic space, a byte-order mark.
      {L"deny read /etc/shadow\r\r\ndeny read /etc/shadow\f\ndeny read /etc/shadow\u00a0\n"
       L"deny write /**\u3000\nexclude /dev/pts/**\ufeff\nallow read /a\v\nallow read /a\u200b\n",
       {{1, kInvisibleAtEnd}, {2, kInvisibleAtEnd}, {3, kInvisibleAtEnd}, {4, kInvisibleAtEnd}, {5, kInvisibleAtEnd},
        {6, kInvisibleAtEnd}, {7, kInvisibleAtEnd}}},
      // "**" marks a tree only as the whole last segment.
      {L"deny read /etc/**/hostname\nallow read /a/b**\ndeny write /a/**/\ndeny list ***\ndeny read /a/** x\n"
       L"deny read ~/**/x\nallow read /a/**\n",
       {{1, kMisplaced}, {2, kMisplaced}, {3, kMisplaced}, {4, kMisplaced}, {5, kMisplaced}, {6, kMisplaced}}},
      {L"exclude\nexclude /dev/**/pts\nexclude /dev/pts \nexclude ~x\nallow read /a\n",
       {{1, ExpectedExcludedPath},
        {2, kMisplaced},
        {3, kBlankAtEnd},
        {4, Said(OtherHomeFormat, L"~x")}}},
      {L"", {{0, NoExpectation}}},
      {L"# only\n\n# comments\n", {{3, NoExpectation}}},
      {L"\r\n#x\rallow read /a\n", {{2, NoExpectation}}},  // a bare CR ends no line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.errors.size()));
    std::vector<Expectation> expectations;
    std::vector<ExpectationError> errors;
    std::vector<Exclusion> exclusions;
    EXPECT_FALSE(ParseExpectations(c.text, L"/home/u", &expectations, &errors, &exclusions));
    std::vector<std::pair<std::size_t, std::wstring>> found;
    for (const ExpectationError& error : errors) found.emplace_back(error.line, error.what);
    EXPECT_EQ(found, c.errors);
  }
}

// "~" and "~/..." are tried under the home folder of the process checking, and shown as written;
// without a home folder such a line names nothing, so it is malformed.
TEST(ParseExpectations, ReadsAPathUnderTheHomeFolder) {
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  ASSERT_TRUE(ParseExpectations(L"deny read ~/.ssh/id\ndeny write ~\nallow read ./~/x\n", L"/home/u", &expectations,
                                &errors));
  ASSERT_EQ(expectations.size(), 3u);
  EXPECT_EQ(expectations[0].path, L"~/.ssh/id");
  EXPECT_EQ(expectations[0].tried, L"/home/u/.ssh/id");
  EXPECT_EQ(expectations[1].tried, L"/home/u");
  EXPECT_EQ(expectations[2].tried, L"./~/x");
  expectations.clear();
  EXPECT_FALSE(ParseExpectations(L"deny read ~/.ssh/id\n", L"", &expectations, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, NoHomeForTilde);
}

// A last segment "**" makes a rule about the tree at the path before it; "**" anywhere else is a name.
TEST(ParseExpectations, ReadsARuleOverATree) {
  const struct {
    const wchar_t* path;
    bool subtree;
    const wchar_t* tried;
  } cases[] = {
      {L"/**", true, L"/"},
      {L"/workspace/**", true, L"/workspace"},
      {L"/workspace//**", true, L"/workspace"},
      {L"**", true, L"."},
      {L"src/**", true, L"src"},
      {L"~/**", true, L"/home/u"},
      {L"~/.cache/**", true, L"/home/u/.cache"},
      {L"/a/*/b*", false, L"/a/*/b*"},  // one "*" is a character of a name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    std::vector<Expectation> expectations;
    std::vector<ExpectationError> errors;
    ASSERT_TRUE(ParseExpectations(std::wstring(L"deny write ") + c.path, L"/home/u", &expectations, &errors));
    EXPECT_EQ(expectations[0].subtree, c.subtree);
    EXPECT_EQ(expectations[0].tried, c.tried);
    EXPECT_EQ(expectations[0].path, c.path);
  }
}

// "exclude PATH" leaves an object out of every rule over a tree, "exclude PATH/**" a whole tree;
// it is read only where exclusions are taken, and a file of exclusions alone checks nothing.
TEST(ParseExpectations, ReadsExclusions) {
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  std::vector<Exclusion> exclusions;
  ASSERT_TRUE(ParseExpectations(L"deny write /**\n\texclude\t/dev/pts/**\nexclude /dev/null\nexclude ~/.cache/**\n",
                                L"/home/u", &expectations, &errors, &exclusions));
  EXPECT_EQ(expectations.size(), 1u);
  ASSERT_EQ(exclusions.size(), 3u);
  EXPECT_EQ(exclusions[0].line, 2u);
  EXPECT_EQ(exclusions[0].path, L"/dev/pts/**");
  EXPECT_EQ(exclusions[0].tried, L"/dev/pts");
  EXPECT_TRUE(exclusions[0].subtree);
  EXPECT_EQ(exclusions[1].tried, L"/dev/null");
  EXPECT_FALSE(exclusions[1].subtree);
  EXPECT_EQ(exclusions[2].tried, L"/home/u/.cache");
  EXPECT_TRUE(exclusions[2].subtree);

  expectations.clear();
  exclusions.clear();
  EXPECT_FALSE(ParseExpectations(L"exclude /dev/**\n", L"/home/u", &expectations, &errors, &exclusions));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, NoExpectation);
  errors.clear();
  EXPECT_FALSE(ParseExpectations(L"deny write /**\nexclude /dev/**\n", L"/home/u", &expectations, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 2u);
}

}  // namespace
