#include "script/named_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/doubles/catalogue_text.h"
#include "tests/doubles/scratch_dir.h"
#include "words/report_words.h"

namespace {

// An expectations file is read whole up to 16 MiB; one byte more is refused, never cut short.
TEST(ReadNamedFile, ReadsUpTo16MiBAndRefusesMore) {
  ScratchDir dir;
  constexpr std::size_t kLargest = std::size_t{16} << 20;
  const std::string largest = dir.MakeFile("largest", std::string(kLargest, '#'));
  const std::string larger = dir.MakeFile("larger", std::string(kLargest + 1, '#'));
  std::wstring text, problem;
  EXPECT_TRUE(ReadNamedFile(std::wstring(largest.begin(), largest.end()), kLargestExpectationsFile, &text, &problem)) << problem.size();
  EXPECT_EQ(text.size(), kLargest);
  text.clear();
  EXPECT_FALSE(ReadNamedFile(std::wstring(larger.begin(), larger.end()), kLargestExpectationsFile, &text, &problem));
  EXPECT_EQ(problem, Said(TooLargeFormat, 16));
  EXPECT_FALSE(ReadNamedFile(L"/nonexistent/expectations", kLargestExpectationsFile, &text, &problem));
  EXPECT_EQ(problem, L"No such file or directory");
}

}  // namespace
