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
  std::string path;
  bool operator==(const Parsed&) const = default;
};

TEST(ParseExpectations, ReadsOneExpectationALine) {
  const std::string text =
      "# what the build may do\n"
      "\n"
      "   \t\n"
      "allow read /srv/build\n"
      "  deny\twrite \t/etc/my folder/\r\n"  // blanks lead and separate; the path keeps its own
      "\t# a comment after blanks\n"
      "allow list relative/path\r\n"
      "deny read /last line without an end";
  std::vector<Expectation> expectations;
  std::vector<ExpectationError> errors;
  ASSERT_TRUE(ParseExpectations(text, "/home/u", &expectations, &errors)) << errors.size();
  std::vector<Parsed> parsed;
  for (const Expectation& e : expectations) parsed.push_back({e.line, e.allow, e.right, e.path});
  EXPECT_EQ(parsed, (std::vector<Parsed>{{4, true, Right::kRead, "/srv/build"},
                                         {5, false, Right::kWrite, "/etc/my folder/"},
                                         {7, true, Right::kList, "relative/path"},
                                         {8, false, Right::kRead, "/last line without an end"}}));
  EXPECT_EQ(expectations[1].text, "  deny\twrite \t/etc/my folder/");  // as written, CR dropped
}

// Every malformed line is named, in order, not only the first: one run shows all there is to fix.
TEST(ParseExpectations, NamesEveryMalformedLine) {
  const struct {
    std::string text;
    std::vector<std::pair<std::size_t, std::wstring>> errors;
  } cases[] = {
      {"allow read /a\nalow read /b\n", {{2, Said(ExpectedWantFormat, Said(FoundWordFormat, L"alow"))}}},
      {"Allow read /a\ndeny\nallow read /ok\ndeny execute /bin/sh\n",
       {{1, Said(ExpectedWantFormat, Said(FoundWordFormat, L"Allow"))},
        {2, Said(ExpectedRightFormat, L"deny", NothingFound)},
        {4, Said(ExpectedRightFormat, L"deny", Said(FoundWordFormat, L"execute"))}}},
      {"allow read\nallow read \t \r\n",
       {{1, Said(ExpectedPathFormat, L"allow", L"read")}, {2, Said(ExpectedPathFormat, L"allow", L"read")}}},
      {std::string("allow read /a\0b\n", 16), {{1, ZeroBytePath}}},
      {"deny read ~root/.ssh\n",
       {{1, Said(OtherHomeFormat, L"~root")}}},
      {"deny write /**\nallow write /tmp/**\ndeny read /**\ndeny write //**\n",
       {{4, Said(RepeatedSubtreeFormat, L"write", 1)}}},
      // A blank ends no name that a line can mean: the path would most likely be missing, and a
      // "deny" on it would hold for nothing. A comment or a blank line may end in one.
      {"deny read /secret/** \ndeny read **\t\ndeny read /etc/hostname \n# fine \n \t\nallow read /a\t\r\n",
       {{1, kBlankAtEnd}, {2, kBlankAtEnd}, {3, kBlankAtEnd}, {6, kBlankAtEnd}}},
      // Nor does a character that shows as a blank or as nothing: a second CR, a form feed, a
      // no-break space, an ideographic space, a byte-order mark.
      {"deny read /etc/shadow\r\r\ndeny read /etc/shadow\f\ndeny read /etc/shadow\u00a0\n"
       "deny write /**\u3000\nexclude /dev/pts/**\ufeff\nallow read /a\v\nallow read /a\u200b\n",
       {{1, kInvisibleAtEnd}, {2, kInvisibleAtEnd}, {3, kInvisibleAtEnd}, {4, kInvisibleAtEnd}, {5, kInvisibleAtEnd},
        {6, kInvisibleAtEnd}, {7, kInvisibleAtEnd}}},
      // "**" marks a tree only as the whole last segment.
      {"deny read /etc/**/hostname\nallow read /a/b**\ndeny write /a/**/\ndeny list ***\ndeny read /a/** x\n"
       "deny read ~/**/x\nallow read /a/**\n",
       {{1, kMisplaced}, {2, kMisplaced}, {3, kMisplaced}, {4, kMisplaced}, {5, kMisplaced}, {6, kMisplaced}}},
      {"exclude\nexclude /dev/**/pts\nexclude /dev/pts \nexclude ~x\nallow read /a\n",
       {{1, ExpectedExcludedPath},
        {2, kMisplaced},
        {3, kBlankAtEnd},
        {4, Said(OtherHomeFormat, L"~x")}}},
      {"", {{0, NoExpectation}}},
      {"# only\n\n# comments\n", {{3, NoExpectation}}},
      {"\r\n#x\rallow read /a\n", {{2, NoExpectation}}},  // a bare CR ends no line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.errors.size()));
    std::vector<Expectation> expectations;
    std::vector<ExpectationError> errors;
    std::vector<Exclusion> exclusions;
    EXPECT_FALSE(ParseExpectations(c.text, "/home/u", &expectations, &errors, &exclusions));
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
  ASSERT_TRUE(ParseExpectations("deny read ~/.ssh/id\ndeny write ~\nallow read ./~/x\n", "/home/u", &expectations,
                                &errors));
  ASSERT_EQ(expectations.size(), 3u);
  EXPECT_EQ(expectations[0].path, "~/.ssh/id");
  EXPECT_EQ(expectations[0].tried, "/home/u/.ssh/id");
  EXPECT_EQ(expectations[1].tried, "/home/u");
  EXPECT_EQ(expectations[2].tried, "./~/x");
  expectations.clear();
  EXPECT_FALSE(ParseExpectations("deny read ~/.ssh/id\n", "", &expectations, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, NoHomeForTilde);
}

// A last segment "**" makes a rule about the tree at the path before it; "**" anywhere else is a name.
TEST(ParseExpectations, ReadsARuleOverATree) {
  const struct {
    const char* path;
    bool subtree;
    const char* tried;
  } cases[] = {
      {"/**", true, "/"},
      {"/workspace/**", true, "/workspace"},
      {"/workspace//**", true, "/workspace"},
      {"**", true, "."},
      {"src/**", true, "src"},
      {"~/**", true, "/home/u"},
      {"~/.cache/**", true, "/home/u/.cache"},
      {"/a/*/b*", false, "/a/*/b*"},  // one "*" is a character of a name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.path)));
    std::vector<Expectation> expectations;
    std::vector<ExpectationError> errors;
    ASSERT_TRUE(ParseExpectations(std::string("deny write ") + c.path, "/home/u", &expectations, &errors));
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
  ASSERT_TRUE(ParseExpectations("deny write /**\n\texclude\t/dev/pts/**\nexclude /dev/null\nexclude ~/.cache/**\n",
                                "/home/u", &expectations, &errors, &exclusions));
  EXPECT_EQ(expectations.size(), 1u);
  ASSERT_EQ(exclusions.size(), 3u);
  EXPECT_EQ(exclusions[0].line, 2u);
  EXPECT_EQ(exclusions[0].path, "/dev/pts/**");
  EXPECT_EQ(exclusions[0].tried, "/dev/pts");
  EXPECT_TRUE(exclusions[0].subtree);
  EXPECT_EQ(exclusions[1].tried, "/dev/null");
  EXPECT_FALSE(exclusions[1].subtree);
  EXPECT_EQ(exclusions[2].tried, "/home/u/.cache");
  EXPECT_TRUE(exclusions[2].subtree);

  expectations.clear();
  exclusions.clear();
  EXPECT_FALSE(ParseExpectations("exclude /dev/**\n", "/home/u", &expectations, &errors, &exclusions));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, NoExpectation);
  errors.clear();
  EXPECT_FALSE(ParseExpectations("deny write /**\nexclude /dev/**\n", "/home/u", &expectations, &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 2u);
}

}  // namespace
