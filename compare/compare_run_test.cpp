// --compare on the fake host calls: a baseline is made by the real writer from one scripted
// host, then compared on another.
#include "compare/compare_run.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string>

#include "script/named_file.h"
#include "cli/script_run.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using Object = ScriptedHostCalls::Object;

struct Outcome {
  RunEnd end;
  std::wstring output, errors;
};

// Runs `request` on `host`, its standard output and standard error caught.
Outcome RunRequest(ScriptedHostCalls& host, const ScriptRequest& request) {
  std::wstringbuf out, err;
  std::wstreambuf* const console = std::wcout.rdbuf(&out);
  std::wstreambuf* const errors = std::wcerr.rdbuf(&err);
  const RunEnd end = RunScriptMode(host, request);
  std::wcout.rdbuf(console);
  std::wcerr.rdbuf(errors);
  return {end, out.str(), err.str()};
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
std::string Narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }

Object File() {
  Object object;
  object.mode = S_IFREG | 0644;
  return object;
}
Object Folder(std::vector<std::pair<std::string, unsigned char>> entries = {}) {
  Object object;
  object.entries = std::move(entries);
  return object;
}

class CompareRun : public testing::Test {
 protected:
  // Saves what `host` shows for `request` (--json, with or without -r) as a baseline file.
  // Every process has ids: an account's unless the test says otherwise.
  static void GiveIds(ScriptedHostCalls& host) {
    if (!host.HasIds()) host.SetIds(1000, 1000, {});
  }

  std::string Save(ScriptedHostCalls& host, ScriptRequest request, const std::string& name = "baseline") {
    GiveIds(host);
    request.json = true;
    const Outcome saved = RunRequest(host, request);
    EXPECT_EQ(saved.end, RunEnd::kReachedEnd);
    return dir_.MakeFile(name, Narrow(saved.output));
  }

  // Compares `host` with the baseline `file`.
  Outcome Compare(ScriptedHostCalls& host, const std::string& file) {
    GiveIds(host);
    ScriptRequest request;
    request.compareFile = file;
    return RunRequest(host, request);
  }

  ScopedEnvironment environment_;
  ScratchDir dir_;
};

// The paths given of a report: what each can be seen to have become.
void GivenPaths(ScriptedHostCalls& h, bool later) {
  h.Put("/", Object());
  h.Put("/same", File());
  h.Put("/f", File());
  if (!later) h.Fail("openat /proc/self/fd/{/f} WRONLY", EROFS);
  h.Put("/d", Folder());
  if (later) {  // made unreadable: neither read nor listed
    h.Fail("openat /proc/self/fd/{/d} RDONLY", EACCES);
    h.Fail("openat /proc/self/fd/{/d} RDONLY DIR", EACCES);
  }
  if (!later) h.Put("/gone", File());
  if (later) h.Put("/new", File());
  h.Put("/k", later ? Folder() : File());
}

ScriptRequest Given() {
  ScriptRequest request;
  request.paths = {"/same", "/f", "/d", "/gone", "/new", "/k"};
  request.givenOnly = true;
  return request;
}

// Each path given is probed again as the report recorded it and matched by its text; each change
// is one line, in probe order, and the last line counts objects, not lines.
TEST_F(CompareRun, AReportSaysEachRightGainedOrLostAndEachObjectGoneOrNew) {
  ScriptedHostCalls before;
  GivenPaths(before, false);
  const std::string baseline = Save(before, Given());

  ScriptedHostCalls later;
  GivenPaths(later, true);
  const Outcome changed = Compare(later, baseline);
  EXPECT_EQ(changed.end, RunEnd::kChangesFound);
  EXPECT_EQ(changed.output,
            L"gained write /f\n"
            L"lost read /d\n"
            L"lost list /d\n"
            L"gone /gone\n"
            L"appeared /new\n"
            L"kind /k file directory\n"
            L"gained list /k\n"
            L"1 unchanged, 5 changed\n");
  EXPECT_EQ(changed.errors, L"");

  ScriptedHostCalls again;
  GivenPaths(again, false);
  const Outcome same = Compare(again, baseline);
  EXPECT_EQ(same.end, RunEnd::kReachedEnd);
  EXPECT_EQ(same.output, L"6 unchanged, 0 changed\n");
}

// A tree as a scan walks it, before and after: a folder became a file (its contents gone), a
// folder appeared with its contents, a file went, a file can no longer be written.
void Tree(ScriptedHostCalls& h, bool later) {
  if (!later) {
    h.Put("/t", Folder({{"a", DT_REG}, {"b", DT_DIR}, {"b.c", DT_REG}, {"c", DT_REG}, {"e", DT_REG}}));
    h.Put("/t/b", Folder({{"x", DT_REG}}));
    h.Put("/t/b/x", File());
    h.Put("/t/c", File());
  } else {
    h.Put("/t", Folder({{"a", DT_REG}, {"b", DT_REG}, {"b.c", DT_REG}, {"bb", DT_DIR}, {"e", DT_REG}}));
    h.Put("/t/b", File());
    h.Put("/t/bb", Folder({{"y", DT_REG}}));
    h.Put("/t/bb/y", File());
    h.Fail("openat /t/e WRONLY NOFOLLOW", EROFS);  // as a name listed in /t
    h.Fail("openat /proc/self/fd/{/t/e} WRONLY", EROFS);  // as a path given
  }
  h.Put("/t/a", File());
  h.Put("/t/b.c", File());  // walked after /t/b/x, though "." is below "/" as a byte
  h.Put("/t/e", File());
}

// The baseline's entries are read along with the walk: what changed in the middle of a tree is
// named where it is, and what follows it is matched again.
TEST_F(CompareRun, AScanIsComparedInWalkOrder) {
  ScriptedHostCalls before;
  Tree(before, false);
  ScriptRequest request;
  request.recursive = true;
  request.givenOnly = true;
  request.paths = {"/t"};
  const std::string baseline = Save(before, request);

  ScriptedHostCalls later;
  Tree(later, true);
  const Outcome changed = Compare(later, baseline);
  EXPECT_EQ(changed.end, RunEnd::kChangesFound);
  EXPECT_EQ(changed.output,
            L"kind /t/b directory file\n"
            L"lost list /t/b\n"
            L"gone /t/b/x\n"
            L"appeared /t/bb\n"
            L"appeared /t/bb/y\n"
            L"gone /t/c\n"
            L"lost write /t/e\n"
            L"3 unchanged, 6 changed\n");
  EXPECT_EQ(changed.errors, L"");

  ScriptedHostCalls again;
  Tree(again, false);
  const Outcome same = Compare(again, baseline);
  EXPECT_EQ(same.end, RunEnd::kReachedEnd);
  EXPECT_EQ(same.output, L"7 unchanged, 0 changed\n");
}

// The scan is repeated with the options it recorded: what it left out stays out, a path given
// inside another is matched by its own scan, and a path given twice scan by scan.
TEST_F(CompareRun, AScanIsRepeatedWithItsRecordedOptions) {
  ScriptedHostCalls before;
  Tree(before, false);
  ScriptRequest request;
  request.recursive = true;
  request.givenOnly = true;
  request.paths = {"/t", "/t/b", "/t/b"};
  request.excluded = {"/t/c"};
  request.hasMaxDepth = true;
  request.maxDepth = 1;
  const std::string baseline = Save(before, request);

  ScriptedHostCalls later;
  Tree(later, true);
  const Outcome changed = Compare(later, baseline);
  EXPECT_EQ(changed.output,
            L"kind /t/b directory file\n"
            L"lost list /t/b\n"
            L"appeared /t/bb\n"
            L"lost write /t/e\n"
            L"kind /t/b directory file\n"
            L"lost list /t/b\n"
            L"gone /t/b/x\n"
            L"kind /t/b directory file\n"
            L"lost list /t/b\n"
            L"gone /t/b/x\n"
            L"3 unchanged, 7 changed\n");
}

// A folder renamed, exchanged or replaced while the comparison walks it leaves a walk that is
// not the tree as it stands (what stands at its name was not walked): however alike the objects
// found are, the comparison cannot say nothing changed. It ends there, its lines kept, with no
// count and the folder named on standard error.
TEST_F(CompareRun, AFolderChangedWhileItIsWalkedLeavesNoCount) {
  ScriptedHostCalls before;
  Tree(before, false);
  ScriptRequest request;
  request.recursive = true;
  request.givenOnly = true;
  request.paths = {"/t"};
  const std::string baseline = Save(before, request);

  ScriptedHostCalls later;
  Tree(later, false);
  later.Fail("statx /t/b NOFOLLOW", ENOENT);  // renamed while it was walked
  const Outcome compared = Compare(later, baseline);
  EXPECT_EQ(compared.end, RunEnd::kCannotGoOn);
  EXPECT_EQ(compared.output, L"");
  EXPECT_EQ(compared.errors,
            L"storage-probe: /t/b: changed while it was walked, so the comparison is not whole: compare again\n");
}

// With --only recorded, the baseline holds only objects where a right was allowed: one it holds
// that lost it is named so, not as gone.
TEST_F(CompareRun, UnderOnlyARightLostIsNotAnObjectGone) {
  ScriptedHostCalls before;
  Tree(before, false);
  ScriptRequest request;
  request.recursive = true;
  request.givenOnly = true;
  request.only = true;
  request.onlyWrite = true;
  request.paths = {"/t/e"};
  const std::string baseline = Save(before, request);

  ScriptedHostCalls later;
  Tree(later, true);
  EXPECT_EQ(Compare(later, baseline).output, L"lost write /t/e\n0 unchanged, 1 changed\n");
}

// A baseline this version cannot use is named with why, and nothing is compared.
TEST_F(CompareRun, ABaselineItCannotUseIsTroubleNamedWithWhy) {
  const std::string scanBegin =
      R"({"type": "begin", "schema": 1, "program": "storage-probe", "version": "3.0.0", "options": {}, )"
      R"("request": {"paths": ["/t"], "given_only": true, "max_depth": null, "one_file_system": false, )"
      R"("exclude": [], "only": null}})";
  const struct {
    const char* what;
    std::string content;
    std::wstring errors;
  } cases[] = {
      {"another schema", R"({"schema": 2, "program": "storage-probe", "request": {}, "locations": []})",
       L"schema 2 is not one this version reads (it reads schema 1)"},
      {"another program", R"({"schema": 1, "program": "other-tool", "locations": []})",
       L"not a report or a scan of storage-probe: its program is \"other-tool\""},
      {"no program", R"({"schema": 1, "locations": []})",
       L"not a report or a scan of storage-probe: it names no program"},
      {"no request", R"({"schema": 1, "program": "storage-probe", "version": "3.0.0", "locations": []})",
       L"it records no request (a version before --compare wrote it): save it again with this version"},
      {"a right of another form",
       R"({"schema": 1, "program": "storage-probe", "request": {"paths": ["/d"], "given_only": true},)"
       "\n"
       R"("locations": [{"id": "path", "path": "/d", "normalised": "/d", "kind": "directory",)"
       R"( "access": {"read": {"allowed": "yes"}, "list": {"allowed": true}, "write": {"allowed": true}}}]})",
       L"'locations[0].access.read.allowed' is missing or not of its form"},
      {"not JSON", "{\n  \"schema\": 1,\n  oops\n", L"not JSON (at byte 20): not a report or a scan of storage-probe"},
      {"empty", "", L"empty: not a report or a scan of storage-probe"},
      {"a scan of another schema", R"({"type": "begin", "schema": 3, "program": "storage-probe"})" "\n",
       L"schema 3 is not one this version reads (it reads schema 1)"},
      {"a scan cut short", scanBegin + "\n", L"it ends before its end record"},
      {"a uid that is no id",
       R"({"schema": 1, "program": "storage-probe", "process": {"uid": -1, "gid": 0, "groups": []}, )"
       R"("request": {"paths": [], "given_only": true}, "locations": []})",
       L"'process.uid' is missing or not of its form"},
      {"a gid no process can have",
       R"({"schema": 1, "program": "storage-probe", "process": {"uid": 1, "gid": 4294967295, "groups": []}, )"
       R"("request": {"paths": [], "given_only": true}, "locations": []})",
       L"'process.gid' is missing or not of its form"},
      {"a group that is no id",
       R"({"type": "begin", "schema": 1, "program": "storage-probe", "process": {"uid": 1, "gid": 1, )"
       R"("groups": [4, "x"]}, "request": {}})" "\n",
       L"'process.groups' is missing or not of its form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls host;
    host.Put("/", Object());
    const std::string file = dir_.MakeFile("bad", c.content);
    const Outcome outcome = Compare(host, file);
    EXPECT_EQ(outcome.end, RunEnd::kUnusableInput);
    const std::wstring where = c.content.starts_with(R"({"type")") && outcome.errors.find(L"process") != std::wstring::npos
                                   ? L":1"
                                   : L"";
    EXPECT_EQ(outcome.errors, L"storage-probe: " + Wide(file) + where + L": " + c.errors + L"\n");
    EXPECT_FALSE(host.Asked("openat /t")) << "nothing is probed for a baseline that cannot be used";
  }
}

// A line of a scan's JSON Lines that is not a record is named by its number; the lines written
// before it stay, and no count follows.
TEST_F(CompareRun, ABrokenLineOfAScanIsNamedByItsNumber) {
  ScriptedHostCalls before;
  Tree(before, false);
  ScriptRequest request;
  request.recursive = true;
  request.givenOnly = true;
  request.paths = {"/t"};
  const std::string saved = Save(before, request);
  std::string lines = ScratchDir::ReadFile(saved);
  // The fourth line is /t/b, the fifth /t/b/x: /t/b.c (the sixth) is cut in half.
  std::size_t at = 0;
  for (int line = 0; line < 5; ++line) at = lines.find('\n', at) + 1;
  lines.insert(at + 10, "\n");
  const std::string broken = dir_.MakeFile("broken", lines);

  ScriptedHostCalls later;
  Tree(later, true);
  const Outcome outcome = Compare(later, broken);
  EXPECT_EQ(outcome.end, RunEnd::kUnusableInput);
  EXPECT_EQ(outcome.output, L"kind /t/b directory file\nlost list /t/b\ngone /t/b/x\n");
  EXPECT_EQ(outcome.errors, L"storage-probe: " + Wide(broken) + L":6: not JSON\n");
}

// /proc/self/status of a process with these ids, as the kernel writes it.
Object Status(const std::string& uid, const std::string& gid, const std::string& groups) {
  Object object;
  object.mode = S_IFREG | 0444;
  object.fs_type = 0x9fa0;  // proc
  object.content = "Name:\tstorage-probe\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\nGid:\t" + gid + "\t" +
                   gid + "\t" + gid + "\t" + gid + "\nGroups:\t" + groups + "\nCapEff:\t0000000000000000\n";
  return object;
}

// The ids the baseline's process had are the ones asked with: the same ids go on, root's
// baseline compared by another account cannot be (root's ids are never taken, status 2, both
// named, nothing probed), and a baseline that records no ids cannot be compared.
// (Ids that can be taken are taken by the real switch: the end-to-end tests show it.)
TEST_F(CompareRun, ItAsksWithTheIdsTheBaselinesProcessHad) {
  const struct {
    const char* what;
    std::optional<Object> saved_by, compared_by;
    RunEnd end;
    std::wstring output, errors;
  } cases[] = {
      {"the same ids", Status("1000", "1000", "4 1000"), Status("1000", "1000", "1000 4"), RunEnd::kReachedEnd,
       L"1 unchanged, 0 changed\n", L""},
      {"root's, compared by another account", Status("0", "0", "0"), Status("1000", "1000", "4 1000"),
       RunEnd::kUnusableInput, L"",
       L": the baseline was saved as uid 0 gid 0 groups 0; this process is uid 1000 gid 1000 groups 4 1000, and "
       L"cannot switch to them: compare it as that account, or as root\n"},
      {"root's, compared by root in other groups", Status("0", "0", ""), Status("0", "0", "1"), RunEnd::kReachedEnd,
       L"1 unchanged, 0 changed\n",
       L": saved by another process (its groups differ): a change may be the process's, not the system's\n"},
      {"none recorded: nothing can ask as it asked", std::nullopt, Status("1000", "1000", ""),
       RunEnd::kUnusableInput, L"",
       L": it records no ids of the process that saved it (its process's uid, gid or groups are null), so nothing "
       L"can ask as it asked: save it again with this version\n"},
      {"root's, compared by an account whose /proc cannot be read", Status("0", "0", ""), std::nullopt,
       RunEnd::kUnusableInput, L"",
       L": the baseline was saved as uid 0 gid 0 groups (none); this process is uid 1000 gid 1000 groups "
       L"(none), and cannot switch to them: compare it as that account, or as root\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls before;
    before.Put("/d", Folder());
    if (c.saved_by) before.Put("/proc/self/status", *c.saved_by);
    if (!c.saved_by) before.Fail("getids", ENOSYS);  // no id can be read at all
    ScriptRequest request;
    request.paths = {"/d"};
    request.givenOnly = true;
    const std::string baseline = Save(before, request);
    ScriptedHostCalls later;
    later.Put("/d", Folder());
    if (c.compared_by) later.Put("/proc/self/status", *c.compared_by);
    const Outcome outcome = Compare(later, baseline);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.errors, c.errors.empty() ? L"" : L"storage-probe: " + Wide(baseline) + c.errors);
    if (c.end == RunEnd::kUnusableInput) {
      EXPECT_FALSE(later.Asked("openat /d")) << "nothing is probed";
    }
  }
}

// A baseline's line is refused once it is longer than a line may be, before it is held whole;
// a report packed on one line as long is read as the report it is.
TEST_F(CompareRun, ALineLongerThanALineMayBeIsRefused) {
  const std::string padding(kLargestBaselineLine, ' ');
  ScriptedHostCalls host;
  host.Put("/d", Folder());
  const std::string packed = dir_.MakeFile(
      "packed", R"({"schema": 1, "program": "storage-probe", "process": {"uid": 1000, "gid": 1000, "groups": []},)" + padding +
                    R"("request": {"paths": ["/d"], "given_only": true}, "locations": [{"id": "path", "path": "/d", )"
                    R"("normalised": "/d", "kind": "directory", "access": {"read": {"allowed": true}, )"
                    R"("list": {"allowed": true}, "write": {"allowed": true}}}]})");
  const Outcome report = Compare(host, packed);
  EXPECT_EQ(report.errors, L"");
  EXPECT_EQ(report.output, L"1 unchanged, 0 changed\n");

  const std::string begin =
      R"({"type": "begin", "schema": 1, "program": "storage-probe", "version": "3.1.0", "options": {}, )"
      R"("process": {"uid": 1000, "gid": 1000, "groups": []}, )"
      R"("request": {"paths": ["/d"], "given_only": true, "max_depth": null, "one_file_system": false, )"
      R"("exclude": [], "only": null}})";
  const std::string entry = R"({"type": "entry", "path": "/d", "depth": 0, "kind": "directory", "access": )"
                            R"({"read": {"allowed": true}, "list": {"allowed": true}, "write": {"allowed": true}}})";
  const std::string end = R"({"type": "end", "complete": true})";
  const struct {
    const char* what;
    std::string content;
    std::wstring errors;
  } cases[] = {
      {"a scan's line as long as a line may be", begin + "\n" + entry + padding.substr(entry.size()) + "\n" + end + "\n",
       L""},
      {"an entry's line one byte longer", begin + "\n" + entry + padding.substr(entry.size() - 1) + "\n" + end + "\n",
       L":2: longer than 16 MiB, the most a line of a baseline may hold: not read further\n"},
      {"a begin line one byte longer",
       begin.substr(0, begin.size() - 1) + padding.substr(begin.size() - 1) + "}\n" + entry + "\n" + end + "\n",
       L":1: longer than 16 MiB, the most a line of a baseline may hold: not read further\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.MakeFile("long", c.content);
    const Outcome outcome = Compare(host, file);
    EXPECT_EQ(outcome.errors, c.errors.empty() ? L"" : L"storage-probe: " + Wide(file) + c.errors);
    EXPECT_EQ(outcome.output, c.errors.empty() ? L"1 unchanged, 0 changed\n" : L"");
  }
}

}  // namespace
