/*
 * Runs RunScriptMode with an expectations file on scripted host calls. The tests check that every
 * expectation line decides the verdict, and that a path is tried only for the rights its lines
 * ask. RunWith writes the lines to a scratch file and captures standard output in a buffer, which
 * it returns with the run's end.
 */
#include "report/script_run.h"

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

// Runs `request` on `host` with the expectations `lines` in a file of their own.
Outcome RunWith(ScriptedHostCalls& host, bool json, const std::string& lines) {
  ScratchDir dir;
  const std::string file = dir.MakeFile("expectations", lines);
  ScriptRequest request;
  request.json = json;
  // The path is widened byte by byte, which keeps the scratch path's ASCII text.
  request.expectFile = std::wstring(file.begin(), file.end());
  std::wstringbuf out;
  // Standard output is pointed at the local buffer and put back before returning, since the buffer
  // dies with this call.
  std::wstreambuf* const console = std::wcout.rdbuf(&out);
  const RunEnd end = RunScriptMode(host, request);
  std::wcout.rdbuf(console);
  return {end, out.str()};
}

// Every expectation takes part in the verdict, wherever it stands in the file: one broken line
// among any number that hold makes the run's end a broken expectation, and only its line is shown.
TEST(RunScriptMode, EveryExpectationDecidesTheVerdict) {
  const struct {
    const char* lines;
    RunEnd end;
    std::wstring shown;
  } cases[] = {
      {"allow read /f\ndeny write /f\nallow list /d\n", RunEnd::kReachedEnd, L""},
      {"deny read /f\ndeny write /f\nallow list /d\n", RunEnd::kExpectationBroken, L"broken: deny read /f: it was read\n"},
      {"allow read /f\nallow write /f\nallow list /d\n", RunEnd::kExpectationBroken,
       L"broken: allow write /f: EROFS\n"},
      {"allow read /f\ndeny write /f\nallow list /f\n", RunEnd::kExpectationBroken,
       L"broken: allow list /f: unknown: not tried: only a folder has entries to list\n"},
      {"allow read /f\ndeny write /f\ndeny list /missing\n", RunEnd::kExpectationBroken,
       L"broken: deny list /missing: unknown: ENOENT: No such file or directory\n"},
  };
  // HOME is fixed for every case, so the run never sees the real environment's value.
  ScopedEnvironment environment;
  environment.Set("HOME", "/nonexistent");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // Each case runs in both forms, but only the summary form's output is compared.
    for (const bool json : {false, true}) {
      ScriptedHostCalls host;
      Object file;
      file.mode = S_IFREG | 0644;
      host.Put("/", Object());
      host.Put("/f", file);
      host.Put("/d", Object());
      // Reopening /f for writing through /proc/self/fd fails with EROFS. So "allow write /f"
      // breaks with EROFS, and "deny write /f" holds.
      host.Fail("openat /proc/self/fd/{/f} WRONLY", EROFS);
      const Outcome run = RunWith(host, json, c.lines);
      EXPECT_EQ(run.end, c.end) << json;
      if (!json) {
        EXPECT_EQ(run.output, c.shown);
      }
    }
  }
}

TEST(RunScriptMode, TriesEachPathOnlyForTheRightsItsLinesAsk) {
  ScopedEnvironment environment;
  environment.Set("HOME", "/nonexistent");
  ScriptedHostCalls host;
  host.Put("/", Object());
  host.Put("/d", Object());
  // The two identical lines share one location, and the run asks only for list.
  EXPECT_EQ(RunWith(host, false, "allow list /d\nallow list /d\n").end, RunEnd::kReachedEnd);
  // Neither a write trial (an unnamed file) nor a read trial (the reopen) is made, and only the
  // listing is asked.
  EXPECT_FALSE(host.Asked("openat /d/. TMPFILE"));
  EXPECT_FALSE(host.Asked("openat /proc/self/fd/{/d} RDONLY"));
  EXPECT_TRUE(host.Asked("getdents64 /d"));
}

}  // namespace
