#include "report/json_report.h"

#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <sstream>

#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

ProbedLocation Given(const std::string& path) {
  return ProbedLocation{"path", path, {}, path, path, path, 0, std::nullopt};
}

std::wstring Report(ScriptedHostCalls& host, const std::vector<ProbedLocation>& locations) {
  std::wstringbuf out;
  std::wstreambuf* const console = std::wcout.rdbuf(&out);
  WriteJsonReport(host, locations);
  std::wcout.rdbuf(console);
  return out.str();
}

// The listing holds the subfolders (links to folders among them) and then every other entry,
// each group sorted by the names' bytes; no entry is opened to tell which it is.
TEST(JsonReport, ListsSubfoldersThenFilesEachSorted) {
  ScriptedHostCalls host;
  Object folder;
  folder.entries = {{"zfile", 8}, {"b-dir", 4}, {"link", 10}, {"a-fifo", 1}, {".", 4}, {"..", 4}, {"odd", 0}};
  host.Put("/s", folder);
  host.Put("/s/link", Object());  // a link to a folder, as fstatat follows it
  const std::wstring report = Report(host, {Given("/s")});
  EXPECT_NE(report.find(L"      \"obtained\": true,\n      \"subfolders\": [\n        \"/s/b-dir\",\n"
                        L"        \"/s/link\"\n      ],\n      \"files\": [\n        \"/s/a-fifo\",\n"
                        L"        \"/s/odd\",\n        \"/s/zfile\"\n      ],\n      \"access\""),
            std::wstring::npos)
      << report;
  EXPECT_FALSE(host.Asked("openat /s/a-fifo"));
  EXPECT_FALSE(host.Asked("fstatat /s/a-fifo"));
}

// An empty folder and a failed listing never look alike; a folder that does not open says why.
TEST(JsonReport, SaysWhyAListingFailedOrAFolderWasNotObtained) {
  ScriptedHostCalls host;
  host.Put("/s", Object());
  host.Put("/t", Object());
  host.Fail("getdents64 /s", EIO);
  host.Fail("openat /t RDONLY DIR", EACCES);
  const std::wstring report = Report(host, {Given("/s"), Given("/t")});
  EXPECT_NE(report.find(L"\"subfolders\": [],\n      \"files\": [],\n      \"listing_failure\": {\"listing\": "
                        L"\"subfolders\", \"error\": \"EIO\", \"message\": \"Input/output error\", \"result\": "
                        L"\"0x8007045D\"},\n"),
            std::wstring::npos)
      << report;
  EXPECT_NE(report.find(L"\"obtained\": false,\n      \"reason\": {\"error\": \"EACCES\", \"message\": \"Permission "
                        L"denied\", \"result\": \"0x80070005\"},\n"),
            std::wstring::npos)
      << report;
  EXPECT_NE(report.find(L"\"list\": {\"allowed\": false, \"error\": \"EACCES\", \"message\": \"Permission denied\", "
                        L"\"cause\": \"security-policy\"}"),
            std::wstring::npos)
      << report;
}

// Only a refused right says why it was refused, and says null when that cannot be told: an
// allowed right and one that could not be told have no cause at all.
TEST(JsonReport, EachRefusedRightAndOnlyItHasACause) {
  ScriptedHostCalls host;
  Object file;
  file.mode = S_IFREG | 0644;
  host.Put("/f", file);
  host.Fail("openat /proc/self/fd/{/f} RDONLY", EACCES);
  host.Fail("faccessat2 /f R_OK", ENOSYS);
  host.Fail("openat /proc/self/fd/{/f} WRONLY", EROFS);
  file.fs_type = OVERLAYFS_SUPER_MAGIC;
  host.Put("/o", file);
  host.Fail("openat /proc/self/fd/{/o} RDONLY", EACCES);
  host.Fail("faccessat2 /o R_OK", EACCES);
  const std::wstring report = Report(host, {Given("/f"), Given("/o")});
  EXPECT_NE(report.find(L"\"access\": {\n"
                        L"        \"read\": {\"allowed\": false, \"error\": \"EACCES\", \"message\": \"Permission denied\", "
                        L"\"cause\": null},\n"
                        L"        \"list\": {\"allowed\": null, \"error\": null, \"message\": \"not tried: only a folder has "
                        L"entries to list\"},\n"
                        L"        \"write\": {\"allowed\": false, \"error\": \"EROFS\", \"message\": \"Read-only file "
                        L"system\", \"cause\": \"read-only-file-system\"}\n"),
            std::wstring::npos)
      << report;
  EXPECT_NE(report.find(L"        \"read\": {\"allowed\": false, \"error\": \"EACCES\", \"message\": \"Permission "
                        L"denied\", \"cause\": \"permissions\"},\n"),
            std::wstring::npos)
      << report;
  EXPECT_NE(report.find(L"        \"write\": {\"allowed\": null, \"error\": null, \"message\": \"the access check "
                        L"allows it; not tried: on overlayfs, opening a file for writing copies the whole file up\"}\n"),
            std::wstring::npos)
      << report;
}

// With expectations, an expected path is tried only for the rights its lines ask: a read-only
// policy opens nothing for writing. A path given on the command line keeps all three.
TEST(JsonReport, TriesAnExpectedPathOnlyForTheRightsAsked) {
  ScriptedHostCalls host;
  Object file;
  file.mode = S_IFREG | 0644;
  host.Put("/f", file);
  std::vector<ProbedLocation> locations = {Given("/f"), Given("/f")};
  locations[1].id = "expected";
  Expectation expectation;
  expectation.line = 1;
  expectation.text = "allow read /f";
  expectation.path = "/f";
  expectation.target = 1;
  const std::vector<Expectation> expectations = {expectation};
  std::wstringbuf out;
  std::wstreambuf* const console = std::wcout.rdbuf(&out);
  EXPECT_TRUE(WriteJsonReport(host, locations, &expectations));
  std::wcout.rdbuf(console);
  const std::wstring report = out.str();
  const std::wstring untried = L"{\"allowed\": null, \"error\": null, \"message\": \"not tried: no expectation asks for it\"}";
  const std::size_t expected = report.find(L"\"id\": \"expected\"");
  ASSERT_NE(expected, std::wstring::npos) << report;
  EXPECT_NE(report.find(L"\"write\": " + untried, expected), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"\"list\": " + untried, expected), std::wstring::npos) << report;
  EXPECT_EQ(report.find(L"\"write\": " + untried), report.find(L"\"write\": " + untried, expected));
  std::size_t opened_for_writing = 0;
  for (const std::string& line : host.Log()) opened_for_writing += line.rfind("openat /proc/self/fd/{/f} WRONLY", 0) == 0;
  EXPECT_EQ(opened_for_writing, 1u);  // for the path given, never for the expected one
}

}  // namespace
