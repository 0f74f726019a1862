#include "script/named_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/doubles/catalogue_text.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_host_calls.h"
#include "words/report_words.h"

namespace {

using Object = ScriptedHostCalls::Object;

// An expectations file is read whole up to 16 MiB; one byte more is refused, never cut short.
TEST(ReadNamedFile, ReadsUpTo16MiBAndRefusesMore) {
  ScratchDir dir;
  constexpr std::size_t kLargest = std::size_t{16} << 20;
  const std::string largest = dir.MakeFile("largest", std::string(kLargest, '#'));
  const std::string larger = dir.MakeFile("larger", std::string(kLargest + 1, '#'));
  engine::HostCalls& calls = engine::RealHostCalls();
  std::string bytes;
  std::wstring problem;
  EXPECT_TRUE(ReadNamedFile(calls, largest, kLargestExpectationsFile, &bytes, &problem)) << problem.size();
  EXPECT_EQ(bytes.size(), kLargest);
  bytes.clear();
  EXPECT_FALSE(ReadNamedFile(calls, larger, kLargestExpectationsFile, &bytes, &problem));
  EXPECT_EQ(problem, Said(TooLargeFormat, 16));
  EXPECT_FALSE(ReadNamedFile(calls, "/nonexistent/expectations", kLargestExpectationsFile, &bytes, &problem));
  EXPECT_EQ(problem, L"No such file or directory");
}

// A file holding "allow read /f" (and a byte that is not UTF-8) at /e, in the fake.
ScriptedHostCalls WithFile() {
  ScriptedHostCalls host;
  host.Put("/", Object());
  Object file;
  file.mode = S_IFREG | 0644;
  file.content = "allow read /f\xff\n";
  host.Put("/e", file);
  return host;
}

// The bytes come as the file holds them; a file that cannot be opened or read says why in the
// host's words, whichever call failed; the file is closed once read, whatever happened.
TEST(ReadNamedFile, GivesTheBytesOrTheHostsWordsForTheCallThatFailed) {
  const struct {
    const char* failed;  // the call the fake fails, or none
    int error;
    const wchar_t* problem;  // none when the file is read
  } cases[] = {
      {nullptr, 0, nullptr},
      {"openat /e RDONLY", EACCES, L"Permission denied"},
      {"read /e", EIO, L"Input/output error"},
      {"read /e", EISDIR, L"Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed ? c.failed : "none");
    ScriptedHostCalls host = WithFile();
    if (c.failed) host.Fail(c.failed, c.error);
    std::string bytes;
    std::wstring problem;
    EXPECT_EQ(ReadNamedFile(host, "/e", kLargestExpectationsFile, &bytes, &problem), c.problem == nullptr);
    EXPECT_EQ(problem, c.problem ? c.problem : L"");
    if (!c.problem) {
      EXPECT_EQ(bytes, "allow read /f\xff\n");
    }
    EXPECT_EQ(host.OpenNow(), 0u);
  }
}

// A file opened ahead is read from what was opened then, once for each time it was opened, even
// when its path is refused by the time it is read (the process has become another account); an
// open that failed ahead gives its error then, even when the file is there by the time it is read.
TEST(OpenNamedFileNow, TheFileOrTheErrorOfTheOpenAheadIsWhatIsRead) {
  ScriptedHostCalls host = WithFile();
  OpenNamedFileNow(host, "/e");
  OpenNamedFileNow(host, "/e");  // named by two options: read twice
  OpenNamedFileNow(host, "/missing");
  host.Fail("openat /e RDONLY", EACCES);
  Object file;
  file.mode = S_IFREG | 0644;
  host.Put("/missing", file);
  std::string bytes;
  std::wstring problem;
  for (int use = 0; use < 2; ++use) {
    bytes.clear();
    EXPECT_TRUE(ReadNamedFile(host, "/e", kLargestExpectationsFile, &bytes, &problem)) << use;
    EXPECT_EQ(bytes, "allow read /f\xff\n");
  }
  EXPECT_FALSE(ReadNamedFile(host, "/missing", kLargestExpectationsFile, &bytes, &problem));
  EXPECT_EQ(problem, L"No such file or directory");
  // Each was taken once: read again, it is opened again, now.
  EXPECT_FALSE(ReadNamedFile(host, "/e", kLargestExpectationsFile, &bytes, &problem));
  EXPECT_EQ(problem, L"Permission denied");
  EXPECT_EQ(host.OpenNow(), 0u);
}

// A file read a line at a time says why when a read fails after lines were read.
TEST(NamedFileReader, SaysWhyWhenAReadFails) {
  ScriptedHostCalls host = WithFile();
  std::wstring problem;
  {
    NamedFileReader reader;
    ASSERT_TRUE(reader.Open(host, "/e", &problem));
    std::string line;
    EXPECT_TRUE(reader.ReadLine(&line, kLargestBaselineLine, &problem));
    EXPECT_EQ(line, "allow read /f\xff");
    host.Fail("read /e", EIO);
    EXPECT_FALSE(reader.ReadLine(&line, kLargestBaselineLine, &problem));
    EXPECT_EQ(problem, L"Input/output error");
  }
  EXPECT_EQ(host.OpenNow(), 0u);
}

}  // namespace
