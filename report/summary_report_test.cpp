#include "report/summary_report.h"

#include <fcntl.h>
#include <linux/magic.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <sstream>

#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

// A given path as the script modes find it, already normalised.
ProbedLocation Given(const std::string& path) {
  return ProbedLocation{"path", path, {}, path, path, path, 0, std::nullopt};
}

// What the summary writes for `locations`, tried on `host`.
std::wstring Summary(ScriptedHostCalls& host, const std::vector<ProbedLocation>& locations) {
  std::wstringbuf out;
  std::wstreambuf* const console = std::wcout.rdbuf(&out);
  WriteSummaryReport(host, locations);
  std::wcout.rdbuf(console);
  return out.str();
}

Object OfMode(mode_t mode, long fs_type = 0xEF53) {
  Object object;
  object.mode = mode;
  object.fs_type = fs_type;
  return object;
}

// The reason is the first that applies: where access stops, why the lookup failed, then the first
// right not allowed in the order read, list, write; "." where listing does not apply.
TEST(SummaryReport, GivesTheRightsAndTheFirstReasonOneIsMissing) {
  const struct {
    const char* what;
    std::function<void(ScriptedHostCalls&)> script;
    std::wstring line;
  } cases[] = {
      {"everything allowed", [](auto& h) { h.Put("/s", Object()); }, L"path  r l w  -  /s\n"},
      {"a file is not listed, and that it is no folder is no reason", [](auto& h) { h.Put("/s", OfMode(S_IFREG)); },
       L"path  r . w  -  /s\n"},
      {"a file's first refused right is its reason", [](auto& h) {
         h.Put("/s", OfMode(S_IFREG));
         h.Fail("openat /proc/self/fd/{/s} WRONLY", EROFS);
       }, L"path  r . -  EROFS/read-only-file-system  /s\n"},
      {"the read right refused by the permissions", [](auto& h) {
         h.Put("/s", Object());
         h.Fail("openat /proc/self/fd/{/s} RDONLY", EACCES);
         h.Fail("faccessat2 /s R_OK", EACCES);
       }, L"path  - l w  EACCES/permissions  /s\n"},
      {"a refusal whose cause cannot be told is its error alone", [](auto& h) {
         h.Put("/s", Object());
         h.Fail("openat /proc/self/fd/{/s} RDONLY", EACCES);
         h.Fail("faccessat2 /s R_OK", ENOSYS);
       }, L"path  - l w  EACCES  /s\n"},
      {"the folder cannot be opened for its listing, though the access check allows it", [](auto& h) {
         h.Put("/s", Object());
         h.Fail("openat /s RDONLY DIR", EACCES);
       }, L"path  r - w  EACCES/security-policy  /s\n"},
      {"the listing fails once the folder is open", [](auto& h) {
         h.Put("/s", Object());
         h.Fail("getdents64 /s", EIO);
       }, L"path  r ? w  EIO  /s\n"},
      {"the write right refused", [](auto& h) {
         h.Put("/s", Object());
         h.Fail("openat /s/. TMPFILE", EROFS);
       }, L"path  r l -  EROFS/read-only-file-system  /s\n"},
      {"a write not tried", [](auto& h) { h.Put("/s", OfMode(S_IFREG, OVERLAYFS_SUPER_MAGIC)); },
       L"path  r . ?  unknown  /s\n"},
      {"an object not reached", [](auto& h) { h.Put("/", Object()); }, L"path  ? ? ?  ENOENT at /s  /s\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    c.script(host);
    EXPECT_EQ(Summary(host, {Given("/s")}), c.line);
  }
}

// A location with no path is not tried: its source's reason, else "-", and its text as found.
TEST(SummaryReport, ShowsWhyALocationHasNoPathWithoutTryingIt) {
  ScriptedHostCalls host;
  ProbedLocation refused{"temp", "Temp", {LocationSource::Kind::kEnvironment, "TEMP"}, "C:\\Temp", "",
                         std::nullopt, EINVAL, 0x80070057u};
  ProbedLocation none{"music", "Music", {LocationSource::Kind::kNativeDefault, "Music"}, std::nullopt, "", std::nullopt,
                      ENOENT, 0x80070003u};
  EXPECT_EQ(Summary(host, {refused, none}), L"temp   ? ? ?  EINVAL  C:\\Temp\nmusic  ? ? ?  ENOENT  -\n");
  EXPECT_TRUE(host.Log().empty());
}

// A given path holding "\" that is not reached says that the backslash is part of a name (it is
// often written for a host where it separates); one of the seven, or one reached, says nothing.
TEST(SummaryReport, SaysABackslashIsPartOfANameOnlyForAGivenPathNotReached) {
  ScriptedHostCalls host;
  host.Put("/", Object());
  host.Put("/a\\b", Object());
  ProbedLocation found = Given("/c\\d");
  found.id = "music";
  found.source.kind = LocationSource::Kind::kUserSetting;
  EXPECT_EQ(Summary(host, {Given("/a\\b"), Given("/c\\d"), found}),
            L"path   r l w  -                                               /a\\b\n"
            L"path   ? ? ?  ENOENT at /c\\d (a backslash is part of a name)  /c\\d\n"
            L"music  ? ? ?  ENOENT at /c\\d                                  /c\\d\n");
}

}  // namespace
