/*
 * Parses the command line and picks a mode from it. Then it answers help or version, reports a
 * usage error, or runs the dialogue or a script mode, and maps how the run ended to an exit
 * status. The fatal exit code comes from the mode before the locale is installed, so any later end
 * the run cannot survive exits with that mode's status. Script modes write through a
 * WholeLineOutput, which is destroyed before the locale is released. An account named by --as is
 * taken on after its named files are opened and before anything is probed.
 */
#include "cli/program_run.h"

#include <iostream>
#include <optional>

#include <boost/format.hpp>

#include "access/account_switch.h"
#include "access/host_calls.h"
#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/fatal_error.h"
#include "words/account_words.h"
#include "words/usage_words.h"
#include "console/console_text.h"
#include "platform/kernel.h"
#include "probe/console_dialogue.h"
#include "probe/probe_run.h"
#include "script/named_file.h"
#include "script/well_known_locations.h"
#include "words/report_words.h"
#include "cli/script_run.h"

namespace {

// Order matters: --compare wins over --expect, which wins over --json, so --expect with --json is
// kExpect. --summary counts only when none of the other three is given.
Mode ModeOf(const CommandLine& line) {
  if (!line.compareFile.empty()) return Mode::kCompare;
  if (!line.expectFiles.empty()) return Mode::kExpect;
  if (line.json) return Mode::kJson;
  if (line.summary) return Mode::kSummary;
  return Mode::kDialogue;
}

// Writes the usage error of `line` on standard error.
void WriteUsageError(const CommandLine& line) {
  // Only the unknown option's culprit, and the other text of a bad argument or of paths given
  // where none are taken, go through ConsoleSafeText. The rest are written as converted.
  const std::wstring culprit = TextOfHostBytes(line.culprit), other = TextOfHostBytes(line.other);
  switch (line.usage) {
    case CommandLine::UsageError::kMissingArgument:
      std::wcerr << boost::wformat(MissingArgumentFormat) % ProgramName % culprit;
      break;
    case CommandLine::UsageError::kConflict:
      std::wcerr << boost::wformat(ConflictingOptionsFormat) % ProgramName % culprit % other;
      break;
    case CommandLine::UsageError::kBadArgument:
      std::wcerr << boost::wformat(BadArgumentFormat) % ProgramName % culprit % ConsoleSafeText(other, true);
      break;
    case CommandLine::UsageError::kNeedsOption:
      std::wcerr << boost::wformat(NeedsOptionFormat) % ProgramName % culprit % other;
      break;
    case CommandLine::UsageError::kTakesNoPaths:
      std::wcerr << boost::wformat(TakesNoPathsFormat) % ProgramName % culprit % ConsoleSafeText(other, true);
      break;
    case CommandLine::UsageError::kGivenTwice:
      std::wcerr << boost::wformat(GivenTwiceFormat) % ProgramName % culprit;
      break;
    case CommandLine::UsageError::kStandardInputTwice:
      std::wcerr << boost::wformat(StandardInputTwiceFormat) % ProgramName % culprit;
      break;
    // Any usage error not listed above is worded as an unknown option.
    default:
      std::wcerr << boost::wformat(UnknownOptionFormat) % ProgramName % ConsoleSafeText(culprit, true);
      break;
  }
  std::wcerr.flush();
}

// Why --as names nobody, for standard error.
std::wstring AsUnknownText(const engine::AccountSwitch& done) {
  // Here done.end is kUnknownUser or kUnknownGroup. For either, past_largest picks the
  // too-large-number wording over the unknown-name wording.
  const bool user = done.end == engine::AccountSwitch::End::kUnknownUser;
  const std::wstring unknown = ConsoleSafeText(TextOfHostBytes(done.unknown), true);
  const wchar_t* format = user ? (done.past_largest ? AsUidTooLargeFormat : AsUnknownAccountFormat)
                               : (done.past_largest ? AsGidTooLargeFormat : AsUnknownGroupFormat);
  return (boost::wformat(format) % ProgramName % unknown).str();
}

// Becomes the account `line` names, the files its options name opened first, so that they are
// read as this process could; kReachedEnd when it is done, or how the run ends, said on
// standard error.
RunEnd BecomeAccount(const CommandLine& line) {
  engine::HostCalls& calls = engine::RealHostCalls();
  // Each file is opened before SwitchToAccount, in this order: the expectations files, then the
  // path list, then the baseline.
  for (const std::string& name : line.expectFiles) OpenNamedFileNow(calls, name);
  if (!line.files0From.empty()) OpenNamedFileNow(calls, line.files0From);
  if (!line.compareFile.empty()) OpenNamedFileNow(calls, line.compareFile);
  const engine::AccountSwitch done = engine::SwitchToAccount(line.as);
  const std::wstring account = ConsoleSafeText(TextOfHostBytes(line.as), true);
  // A refusal or an unknown name is a usage error, status 2 in every mode. Only kFailed reaches
  // the failure message below and kCannotGoOn.
  switch (done.end) {
    case engine::AccountSwitch::End::kSwitched: return RunEnd::kReachedEnd;
    case engine::AccountSwitch::End::kNotPermitted:
      std::wcerr << boost::wformat(AsNotPermittedFormat) % ProgramName;
      std::wcerr.flush();
      return RunEnd::kUsageError;
    case engine::AccountSwitch::End::kUnknownUser:
    case engine::AccountSwitch::End::kUnknownGroup:
      std::wcerr << AsUnknownText(done);
      std::wcerr.flush();
      return RunEnd::kUsageError;
    case engine::AccountSwitch::End::kFailed: break;
  }
  // When the switch gave no error number, SwitchDidNotHold is written in place of the system's
  // message.
  std::wcerr << boost::wformat(AsFailedFormat) % ProgramName % account % SwitchStepText(done.step) %
                    (done.error != 0 ? ErrorMessageText(done.error) : std::wstring(SwitchDidNotHold));
  std::wcerr.flush();
  return RunEnd::kCannotGoOn;
}

// Does what `line` asks, after the locale is installed.
RunEnd Run(const CommandLine& line, Mode mode) {
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::wcout << UsageText;
      std::wcout.flush();
      return RunEnd::kReachedEnd;
    case CommandLine::Action::kVersion:
      std::wcout << boost::wformat(VersionFormat) % ProgramName % StorageProbeVersion;
      std::wcout.flush();
      return RunEnd::kReachedEnd;
    case CommandLine::Action::kUsageError:
      WriteUsageError(line);
      return RunEnd::kUsageError;
    case CommandLine::Action::kProbe:
      break;
  }
  if (!line.as.empty()) {
    if (const RunEnd end = BecomeAccount(line); end != RunEnd::kReachedEnd) return end;
  }
  // The dialogue reports no failure through RunEnd, so it always reaches its end here.
  if (mode == Mode::kDialogue) {
    RunProbe(DialoguePaths(line.paths));
    return RunEnd::kReachedEnd;
  }
  // Every option a script mode uses is copied field by field. A field added to ScriptRequest must
  // be copied here too, or it stays at its default.
  ScriptRequest request;
  request.json = line.json;
  request.summary = line.summary;
  request.expectFiles = line.expectFiles;
  request.paths = line.paths;
  request.givenOnly = line.givenOnly;
  request.quiet = line.quiet;
  request.files0From = line.files0From;
  request.recursive = line.recursive;
  request.hasMaxDepth = line.hasMaxDepth;
  request.maxDepth = line.maxDepth;
  request.oneFileSystem = line.oneFileSystem;
  request.excluded = line.excluded;
  request.only = line.only;
  request.onlyRead = line.onlyRead;
  request.onlyList = line.onlyList;
  request.onlyWrite = line.onlyWrite;
  request.compareFile = line.compareFile;
  return RunScriptMode(engine::RealHostCalls(), request);
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  // Help, version and usage errors all take kDialogue, whatever options came with them, so
  // --expect given with --help does not take kExpect's statuses.
  const Mode mode = line.action == CommandLine::Action::kProbe ? ModeOf(line) : Mode::kDialogue;
  // Every end the run cannot survive, from here on, ends with this mode's status for it.
  SetFatalExitCode(static_cast<UINT>(ExitStatus(mode, RunEnd::kCannotGoOn)));
  // This comes after the fatal exit code is set, so a failure to install the locale already exits
  // with this mode's status.
  InstallJapaneseLocale();
  RunEnd end;
  {
    // A script mode that cannot go on ends what it wrote with a whole line (the dialogue writes
    // whole lines and prompts, each flushed as it is written).
    std::optional<WholeLineOutput> whole_lines;
    // The buffer is installed only for script modes. The block ends before the locale is released,
    // so standard output's own buffer is back in place first.
    if (mode != Mode::kDialogue) whole_lines.emplace();
    end = Run(line, mode);
  }
  ReleaseJapaneseLocale();  // everything is written; nothing of the run is left held
  // This uses the same mode as the fatal exit code. For example, kExpect with kExpectationBroken
  // gives 1, and kCompare with kCannotGoOn gives 2.
  return ExitStatus(mode, end);
}
