/*
 * Tests ReadExpectationFile's 16 MiB limit at its exact boundary, and the host's error text for a
 * missing file.
 */
#include "report/expectation_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/doubles/scratch_dir.h"

namespace {

// An expectations file is read whole up to 16 MiB; one byte more is refused, never cut short.
TEST(ReadExpectationFile, ReadsUpTo16MiBAndRefusesMore) {
  ScratchDir dir;
  // 16 << 20 is 16,777,216 bytes, the largest size accepted.
  constexpr std::size_t kLargest = std::size_t{16} << 20;
  const std::string largest = dir.MakeFile("largest", std::string(kLargest, '#'));
  const std::string larger = dir.MakeFile("larger", std::string(kLargest + 1, '#'));
  std::wstring text, problem;
  EXPECT_TRUE(ReadExpectationFile(std::wstring(largest.begin(), largest.end()), &text, &problem)) << problem.size();
  EXPECT_EQ(text.size(), kLargest);
  text.clear();
  EXPECT_FALSE(ReadExpectationFile(std::wstring(larger.begin(), larger.end()), &text, &problem));
  // The larger file fails by size alone, being one byte over the limit.
  EXPECT_EQ(problem, L"larger than 16 MiB");
  EXPECT_FALSE(ReadExpectationFile(L"/nonexistent/expectations", &text, &problem));
  EXPECT_EQ(problem, L"No such file or directory");
}

}  // namespace
