#include "cli/script_run.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

struct Outcome {
  RunEnd end;
  std::wstring output;
};

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Runs `request` on `host`, its standard output caught.
Outcome RunRequest(ScriptedHostCalls& host, const ScriptRequest& request) {
  std::wstringbuf out;
  std::wstreambuf* const console = std::wcout.rdbuf(&out);
  const RunEnd end = RunScriptMode(host, request);
  std::wcout.rdbuf(console);
  return {end, out.str()};
}

// Runs `request` on `host` with the expectations `lines` in a file of their own.
Outcome RunWith(ScriptedHostCalls& host, bool json, const std::string& lines) {
  ScratchDir dir;
  ScriptRequest request;
  request.json = json;
  request.expectFiles = {dir.MakeFile("expectations", lines)};
  return RunRequest(host, request);
}

// The objects the table's expectations are about: /f a file whose write is refused, /d a folder.
void PutFileAndFolder(ScriptedHostCalls& host) {
  Object file;
  file.mode = S_IFREG | 0644;
  host.Put("/", Object());
  host.Put("/f", file);
  host.Put("/d", Object());
  host.Fail("openat /proc/self/fd/{/f} WRONLY", EROFS);
}

// How many calls the fake was asked whose key starts with `prefix`.
std::size_t CallsTo(const ScriptedHostCalls& host, const std::string& prefix) {
  std::size_t calls = 0;
  for (const std::string& call : host.Log()) calls += call.starts_with(prefix) ? 1 : 0;
  return calls;
}

// Every expectation takes part in the verdict, wherever it stands in the file: one broken line
// among any number that hold makes the run's end a broken expectation, and only its line is shown.
TEST(RunScriptMode, EveryExpectationDecidesTheVerdict) {
  const struct {
    const char* lines;
    RunEnd end;
    std::wstring shown;
  } cases[] = {
      {"allow read /f\ndeny write /f\nallow list /d\n", RunEnd::kReachedEnd, L"3 held\n"},
      {"deny read /f\ndeny write /f\nallow list /d\n", RunEnd::kExpectationBroken,
       L"broken: deny read /f: it was read\n2 held, 1 broken\n"},
      {"allow read /f\nallow write /f\nallow list /d\n", RunEnd::kExpectationBroken,
       L"broken: allow write /f: EROFS\n2 held, 1 broken\n"},
      {"allow read /f\ndeny write /f\nallow list /f\n", RunEnd::kExpectationBroken,
       L"broken: allow list /f: unknown: not tried: only a folder has entries to list\n2 held, 1 broken\n"},
      // A "deny" that holds on a path that does not exist is counted apart: a mistyped path holds so.
      {"allow read /f\ndeny write /f\ndeny list /missing\n", RunEnd::kReachedEnd,
       L"3 held (1 on a path that does not exist)\n"},
      {"deny read /missing\ndeny list /d/missing/x\n", RunEnd::kReachedEnd, L"2 held (2 on paths that do not exist)\n"},
      {"deny write /d/missing/x\n", RunEnd::kExpectationBroken,
       L"broken: deny write /d/missing/x: it could be created\n0 held, 1 broken\n"},
      {"deny read /missing\ndeny list /d/missing/x\ndeny write /d/missing/x\ndeny read /f/x\n",
       RunEnd::kExpectationBroken,
       L"broken: deny write /d/missing/x: it could be created\n3 held (3 on paths that do not exist), 1 broken\n"},
      {"deny read /missing\nallow read /missing\n", RunEnd::kExpectationBroken,
       L"broken: allow read /missing: unknown: ENOENT: No such file or directory\n"
       L"1 held (1 on a path that does not exist), 1 broken\n"},
      {"deny read /d/new\ndeny write /d/new\n", RunEnd::kExpectationBroken,
       L"broken: deny write /d/new: it could be created\n1 held (1 on a path that does not exist), 1 broken\n"},
      {"deny read ~/f\ndeny write ~/f\n", RunEnd::kExpectationBroken,
       L"broken: deny read ~/f (tried /home/u/f): it was read\n1 held, 1 broken\n"},
  };
  ScopedEnvironment environment;
  environment.Set("HOME", "/home/u");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    for (const bool json : {false, true}) {
      ScriptedHostCalls host;
      PutFileAndFolder(host);
      Object file;
      file.mode = S_IFREG | 0600;
      host.Put("/home/u/f", file);
      host.Fail("openat /proc/self/fd/{/home/u/f} WRONLY", EACCES);
      const Outcome run = RunWith(host, json, c.lines);
      EXPECT_EQ(run.end, c.end) << json;
      if (!json) {
        EXPECT_EQ(run.output, c.shown);
      }
    }
  }
}

// A missing name whose folder refuses writing is hidden from every right; once the folder takes
// a new file, "deny write" on the name is broken, whatever the other rights say.
TEST(RunScriptMode, ADenyWriteOnAMissingNameHoldsOnlyWhileItsFolderRefusesWriting) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/nonexistent");
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    ScriptedHostCalls refusing;
    PutFileAndFolder(refusing);
    refusing.Fail("openat /d/. TMPFILE", EROFS);
    EXPECT_EQ(RunWith(refusing, json, "deny read /d/new\ndeny write /d/new\n").end, RunEnd::kReachedEnd);
    ScriptedHostCalls taking;
    PutFileAndFolder(taking);
    EXPECT_EQ(RunWith(taking, json, "deny read /d/new\ndeny write /d/new\n").end, RunEnd::kExpectationBroken);
    EXPECT_TRUE(taking.Asked("openat /d/. TMPFILE"));
  }
}

TEST(RunScriptMode, TriesEachPathOnlyForTheRightsItsLinesAsk) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/nonexistent");
  ScriptedHostCalls host;
  host.Put("/", Object());
  host.Put("/d", Object());
  EXPECT_EQ(RunWith(host, false, "allow list /d\nallow list /d\n").end, RunEnd::kReachedEnd);
  EXPECT_FALSE(host.Asked("openat /d/. TMPFILE"));
  EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/d} RDONLY ="));
  EXPECT_TRUE(host.Asked("getdents64 /d"));
}

// Every file's expectations take part in the verdict: a broken one in the first file of two is
// not hidden by a second file that holds. With two files or more each broken line names its file
// and line; a path named in several files is still probed once. With one file nothing changes.
TEST(RunScriptMode, JudgesTheExpectationsOfEveryFile) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/nonexistent");
  ScratchDir dir;
  const std::string first = dir.MakeFile("first", "allow list /d\ndeny read /f\n");
  const std::string second = dir.MakeFile("second", "# holds\nallow read /f\nallow list /d\n");
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    ScriptedHostCalls host;
    PutFileAndFolder(host);
    ScriptRequest request;
    request.json = json;
    request.expectFiles = {first, second};
    const Outcome run = RunRequest(host, request);
    EXPECT_EQ(run.end, RunEnd::kExpectationBroken);
    if (json) {
      EXPECT_NE(run.output.find(L"\"line\": 2, \"file\": \"" + Wide(first) + L"\", \"text\": \"deny read /f\""),
                std::wstring::npos)
          << run.output;
      EXPECT_NE(run.output.find(L"\"line\": 3, \"file\": \"" + Wide(second) + L"\", \"text\": \"allow list /d\""),
                std::wstring::npos)
          << run.output;
    } else {
      EXPECT_EQ(run.output, L"broken: " + Wide(first) + L":2: deny read /f: it was read\n3 held, 1 broken\n");
    }
    EXPECT_EQ(CallsTo(host, "openat /f PATH"), 1u);
    EXPECT_EQ(CallsTo(host, "openat /d PATH"), 1u);
  }
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    ScriptedHostCalls host;
    PutFileAndFolder(host);
    ScriptRequest request;
    request.json = json;
    request.expectFiles = {first};
    const Outcome run = RunRequest(host, request);
    EXPECT_EQ(run.end, RunEnd::kExpectationBroken);
    EXPECT_EQ(run.output.find(L"\"file\": "), std::wstring::npos) << run.output;
    if (!json) {
      EXPECT_EQ(run.output, L"broken: deny read /f: it was read\n1 held, 1 broken\n");
    }
  }
}

// One file that cannot be used, wherever it stands among the others, ends the run before
// anything is tried; a file that checks nothing is one such, even after one that checks much.
TEST(RunScriptMode, AnyUnusableFileStopsTheRunBeforeAnythingIsTried) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/nonexistent");
  ScratchDir dir;
  const std::string good = dir.MakeFile("good", "allow read /f\n");
  const std::string malformed = dir.MakeFile("malformed", "allow read /f\nalow read /f\n");
  const std::string empty = dir.MakeFile("empty", "# nothing\n");
  const std::string missing = dir / "missing";
  const std::vector<std::string> lists[] = {
      {malformed, good}, {good, malformed}, {good, empty}, {good, missing}, {missing, good, good}};
  for (const auto& files : lists) {
    SCOPED_TRACE(testing::PrintToString(files));
    ScriptedHostCalls host;
    PutFileAndFolder(host);
    ScriptRequest request;
    request.expectFiles = files;
    const Outcome run = RunRequest(host, request);
    EXPECT_EQ(run.end, RunEnd::kUnusableInput);
    EXPECT_EQ(run.output, L"");
    EXPECT_TRUE(host.Log().empty()) << host.Log().front();
  }
}

}  // namespace
