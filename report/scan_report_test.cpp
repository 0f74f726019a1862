// A scan's JSON Lines when the run runs short, on the fake host calls: whole lines, the end last.
#include "report/scan_report.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "access/errors.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

// The "type" of each line of `output`, "?" for a line that is not a whole record, the end
// record whole.
std::vector<std::wstring> Records(const std::wstring& output) {
  std::vector<std::wstring> records;
  std::wistringstream lines(output);
  std::wstring line;
  while (std::getline(lines, line)) {
    const std::wstring type = L"{\"type\": \"";
    const bool whole = line.starts_with(type) && line.ends_with(L"}");
    if (!whole) {
      records.push_back(L"?");
    } else if (line.starts_with(L"{\"type\": \"end\"")) {
      records.push_back(line);
    } else {
      records.push_back(line.substr(type.size(), line.find(L'"', type.size()) - type.size()));
    }
  }
  if (!output.empty() && !output.ends_with(L"\n")) records.push_back(L"? (no line feed at the end)");
  return records;
}

// A shortage of the process met while a scan's JSON Lines are made (each record is made whole
// before it is written, a location's while it is tried) leaves no part of the record it met in
// the output, and ends it with the end record: not complete, with the objects tried and written
// so far. The shortage then goes on ending the run.
TEST(WriteJsonScan, ARunThatRunsShortEndsWithWholeLinesAndTheEndRecord) {
  const struct {
    const char* what;
    const char* failing;  // the call that runs short
    std::vector<std::wstring> records;
  } cases[] = {
      {"while a location is tried", "openat /loc PATH",
       {L"begin", L"{\"type\": \"end\", \"complete\": false, \"objects\": 0, \"written\": 0, \"unlisted\": 0}"}},
      {"while an object is tried", "openat /t/b RDONLY NOFOLLOW",
       {L"begin", L"location", L"entry", L"entry",
        L"{\"type\": \"end\", \"complete\": false, \"objects\": 2, \"written\": 2, \"unlisted\": 0}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/loc", Object());
    Object top;
    top.entries = {{"a", DT_REG}, {"b", DT_REG}};
    host.Put("/t", top);
    Object file;
    file.mode = S_IFREG | 0644;
    host.Put("/t/a", file);
    host.Put("/t/b", file);
    host.Fail(c.failing, EMFILE);
    const std::vector<ProbedLocation> locations = {GivenLocation(host, "/loc", "path")};
    const std::vector<ProbedLocation> given = {GivenLocation(host, "/t", "path")};
    std::wstringbuf out;
    std::wstreambuf* const console = std::wcout.rdbuf(&out);
    EXPECT_THROW(WriteJsonScan(host, locations, given, ScanChoice{}), engine::ProcessShortage);
    std::wcout.rdbuf(console);
    const std::wstring output = out.str();
    EXPECT_EQ(Records(output), c.records) << std::string(output.begin(), output.end());
  }
}

}  // namespace

namespace {

// An entry's "mode" is its permission bits in octal, four digits at least.
TEST(WriteJsonScan, AnEntrysModeIsFourOctalDigitsAtLeast) {
  const struct {
    mode_t mode;
    std::wstring shown;
  } cases[] = {{0, L"0000"}, {07, L"0007"}, {0644, L"0644"}, {04755, L"4755"}, {07777, L"7777"}};
  for (const auto& c : cases) {
    ScriptedHostCalls host;
    Object top;
    top.entries = {{"f", DT_REG}};
    host.Put("/t", top);
    Object file;
    file.mode = S_IFREG | c.mode;
    host.Put("/t/f", file);
    const std::vector<ProbedLocation> given = {GivenLocation(host, "/t", "path")};
    std::wstringbuf out;
    std::wstreambuf* const console = std::wcout.rdbuf(&out);
    WriteJsonScan(host, {}, given, ScanChoice{});
    std::wcout.rdbuf(console);
    const std::wstring entry = L"\"path\": \"/t/f\", \"kind\": \"file\", \"depth\": 1, \"mode\": \"" + c.shown + L"\"";
    EXPECT_NE(out.str().find(entry), std::wstring::npos) << std::string(out.str().begin(), out.str().end());
  }
}

}  // namespace
