// The real binary against limits, faults and hostile input: the report it gives is true, or it
// stops at once with one line on standard error and a status that is not success.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/doubles/waiting_writer.h"
#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"
#include "tests/e2e/transcript.h"
#include "tests/doubles/skip_for.h"

namespace {

using namespace std::chrono_literals;
using namespace transcript;

using RobustnessE2eTest = ProbeFixture;

// The line on standard error that ends a run for `cause`.
std::string FatalLine(const std::string& cause) { return "storage-probe: " + cause + "\n"; }

// One hostile source of a location: a tiny fixture in `scratch`, the variables to run with, and
// the transcript a true report gives.
struct HostileSource {
  const char* what;
  bool as_nobody;
  std::function<std::map<std::string, std::string>(const ScratchDir&, std::string* expected)> prepare;
  // A FIFO in the scratch folder that a writer of the test waits to open while the program runs;
  // the program leaves the writer waiting. None when null.
  const char* waiting_fifo = nullptr;
  // The report of --json gives the Music folder as the default one, $HOME/Music, and not as the
  // user's setting. Not checked when false.
  bool default_music_in_report = false;
};

const HostileSource kHostileSources[] = {
    // Opening it to read would block, and even opened without blocking it would let the writer go.
    {"a FIFO where user-dirs.dirs should be, a writer waiting on it", false,
     [](const ScratchDir& s, std::string* expected) {
       s.MakeFile("home/Music/track.flac");
       s.MakeDir("config");
       mkfifo((s / "config/user-dirs.dirs").c_str(), 0644);
       *expected = AllFailing(kSystemRoot, kTemp) +
                   Section(kMusic, s / "home/Music", {s / "home/Music/track.flac"}) + AllFailing(kSystemDrive);
       return std::map<std::string, std::string>{{"XDG_CONFIG_HOME", s / "config"}};
     },
     "config/user-dirs.dirs", true},
    {"a link to a FIFO where user-dirs.dirs should be, a writer waiting on it", false,
     [](const ScratchDir& s, std::string* expected) {
       s.MakeDir("home/Music");
       s.MakeDir("home/.config");
       mkfifo((s / "fifo").c_str(), 0644);
       symlink((s / "fifo").c_str(), (s / "home/.config/user-dirs.dirs").c_str());
       *expected = AllFailing(kSystemRoot, kTemp) + Section(kMusic, s / "home/Music", {}) + AllFailing(kSystemDrive);
       return std::map<std::string, std::string>{};
     },
     "fifo", true},
    {"a link to an endless device where user-dirs.dirs should be", false,
     [](const ScratchDir& s, std::string* expected) {
       s.MakeDir("home/Music");
       s.MakeDir("home/.config");
       symlink("/dev/zero", (s / "home/.config/user-dirs.dirs").c_str());  // reading it never ends
       *expected = AllFailing(kSystemRoot, kTemp) + Section(kMusic, s / "home/Music", {}) + AllFailing(kSystemDrive);
       return std::map<std::string, std::string>{};
     },
     nullptr, true},
    {"a folder where user-dirs.dirs should be", false,
     [](const ScratchDir& s, std::string* expected) {
       s.MakeDir("home/Music");
       s.MakeDir("home/.config/user-dirs.dirs");
       *expected = AllFailing(kSystemRoot, kTemp) + Section(kMusic, s / "home/Music", {}) + AllFailing(kSystemDrive);
       return std::map<std::string, std::string>{};
     },
     nullptr, true},
    {"XDG_MUSIC_DIR after the first MiB of user-dirs.dirs", false,
     [](const ScratchDir& s, std::string* expected) {
       s.MakeDir("home/Music");
       s.MakeDir("home/Late");
       s.MakeFile("home/.config/user-dirs.dirs", std::string(3 << 19, '#') + "\nXDG_MUSIC_DIR=\"$HOME/Late\"\n");
       *expected = AllFailing(kSystemRoot, kTemp) + Section(kMusic, s / "home/Late", {}) + AllFailing(kSystemDrive);
       return std::map<std::string, std::string>{};
     }},
    {"a backslash in HOME, with a decoy where it would separate", false,
     [](const ScratchDir& s, std::string* expected) {
       const std::string home = s / "hb\\x";
       const std::string profile = home + "/.local/share/Packages/Quorvendal/AC";
       s.MakeFile("hb\\x/Music/track.flac");
       s.MakeDir("hb\\x/.local/share/Packages/Quorvendal/AC/LocalState");
       s.MakeFile("hb/x/Music/decoy");
       s.MakeDir("hb/x/.local/share/Packages/Quorvendal/AC/decoy");
       *expected = AllFailing(kSystemRoot, kProgramFiles) + Section(kSandbox, profile, {profile + "/LocalState"}) +
                   AllFailing(kTemp, kTemp) + Section(kMusic, home + "/Music", {home + "/Music/track.flac"}) +
                   AllFailing(kSystemDrive);
       return std::map<std::string, std::string>{{"HOME", home}};
     }},
    {"a backslash in TMPDIR, with a decoy where it would separate", false,
     [](const ScratchDir& s, std::string* expected) {
       const std::string temp = s / "t\\x";
       s.MakeFile("t\\x/mine");
       s.MakeFile("t/x/decoy");
       *expected = AllFailing(kSystemRoot, kSandbox) + Section(kTemp, temp, {temp + "/mine"}) + AllFailing(kMusic);
       return std::map<std::string, std::string>{{"TEMP", "<unset>"}, {"TMPDIR", temp}};
     }},
    {"a backslash in USERPROFILE, which separates though a path the layer found sorts after it", false,
     [](const ScratchDir& s, std::string* expected) {
       const std::string temp = s.MakeDir("tmp");  // TMPDIR's text, remembered byte for byte
       s.MakeFile("home/user/mine");
       *expected = AllFailing(kSystemRoot, kSandbox) + Section(kTemp, temp, {}) + AllFailing(kMusic, kSystemDrive) +
                   Section(kUserProfile, s / "home/user", {s / "home/user/mine"});
       return std::map<std::string, std::string>{
           {"TEMP", "<unset>"}, {"TMPDIR", temp}, {"USERPROFILE", s / "home\\user"}};
     }},
    {"variable names that only look like SystemRoot and ProgramFiles", false,
     [](const ScratchDir& s, std::string* expected) {
       s.MakeDir("programs");
       *expected = AllFailing();
       return std::map<std::string, std::string>{{"\xC5\xBFystemroot", "/usr"},                // long s
                                                 {"PROGRAMF\xC4\xB1LES", s / "programs"}};   // dotless i
     }},
    {"a Packages folder that may be searched but not read", true,
     [](const ScratchDir& s, std::string* expected) {
       const std::string profile = s / "home/.local/share/Packages/Quorvendal/AC";
       s.MakeFile("home/.local/share/Packages/Quorvendal/AC/settings.dat");
       chmod((s / "home/.local/share/Packages").c_str(), 0311);
       *expected = AllFailing(kSystemRoot, kProgramFiles) + Section(kSandbox, profile, {profile + "/settings.dat"}) +
                   AllFailing(kTemp);
       return std::map<std::string, std::string>{};
     }},
};

TEST(HostileSourcesE2eTest, EachSourceGivesTheTrueReportWithoutHanging) {
  for (const HostileSource& source : kHostileSources) {
    SCOPED_TRACE(source.what);
    if (source.as_nobody && geteuid() != 0) {
      std::cout << "skipped (needs root to switch to an unprivileged user): " << source.what << "\n";
      continue;
    }
    const ProbeScratch scratch;
    std::string expected;
    RunOptions options;
    options.environment = scratch.Environment(source.prepare(scratch, &expected));
    options.drop_root = source.as_nobody;
    options.deadline = 30s;
    std::optional<WaitingWriter> writer;
    if (source.waiting_fifo) {
      writer.emplace(scratch / source.waiting_fifo);
      ASSERT_TRUE(writer->blocked()) << "the writer never came to wait in open";
    }
    const RunResult result = RunProgram(source.as_nobody ? scratch.BinaryForAnyUser() : STORAGE_PROBE_BINARY, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.output, expected + kClosing);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exit_status, 0);
    if (writer) {
      EXPECT_TRUE(writer->StillWaiting()) << "the dialogue let the writer go";
    }
    if (source.default_music_in_report) {
      RunOptions json = options;
      json.arguments = {"--json"};
      json.input_stays_open = true;  // the report waits for nothing
      const RunResult report = RunProgram(STORAGE_PROBE_BINARY, json);
      EXPECT_FALSE(report.timed_out);
      EXPECT_EQ(report.errors, "");
      EXPECT_EQ(report.exit_status, 0);
      const RunResult summary = SummariseReport(report.output);
      EXPECT_EQ(summary.exit_status, 0) << summary.errors;
      const std::string music = scratch / "home/Music";
      EXPECT_TRUE(LocationIn(summary.output, "ミュージックフォルダ")
                      .starts_with("ミュージックフォルダ\n  source: native-default folder=Music\n  path: " + music +
                                   "\n  normalised: " + music + "\n  obtained: yes\n"))
          << summary.output;
    }
    if (writer && source.default_music_in_report) {
      EXPECT_TRUE(writer->StillWaiting()) << "the report let the writer go";
    }
  }
}

// A shortage of the process is never shown as a location's failure: the run ends before the
// first prompt (every location here exists), with one line naming the cause.
TEST_F(RobustnessE2eTest, AShortageOfTheProcessEndsTheRunAndSaysWhy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  SKIP_FOR(Precondition::kSanitizerRuntime, "it needs threads and descriptors of its own");
#endif
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to run as a user of its own under a process limit");
  const std::string temp = scratch_.MakeDir("temp");
  const struct {
    const char* what;
    std::vector<std::string> wrapper;
    std::string line;
  } cases[] = {
      // A user id no other process has, so that the limit of one is this process itself.
      {"no thread", {"/usr/bin/prlimit", "--nproc=1", "/usr/bin/setpriv", "--reuid=54321", "--regid=54321",
                     "--clear-groups"},
       FatalLine("cannot start a thread: Resource temporarily unavailable")},
      {"no descriptor", {"/usr/bin/prlimit", "--nofile=4"},
       FatalLine("cannot open a folder: Too many open files")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.environment = Environment({{"SystemRoot", "/usr"}, {"ProgramFiles", "/usr"}, {"TEMP", temp},
                                       {"USERPROFILE", scratch_ / "home"}});
    options.wrapper = c.wrapper;
    options.input_stays_open = true;  // it must not wait for anything
    const RunResult result = RunProgram(BinaryForAnyUser(), options);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.line);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// Every obtained folder holds a descriptor from its lookup on. The soft limit is raised to the hard
// one, so as many folders as that allows are listed; where even the hard limit leaves too few for
// the listings, the run ends at the lookups, before the first prompt, and never after a wait.
TEST_F(RobustnessE2eTest, ManyFoldersAreAllListedOrTheRunEndsBeforeTheFirstPrompt) {
  const struct {
    const char* what;
    const char* limit;  // prlimit's soft:hard descriptor limit
    int folders;
    bool listed;
  } cases[] = {
      {"more folders than the soft limit, a hard limit above them", "--nofile=1024:4096", 1100, true},
      {"more folders than the hard limit", "--nofile=1024:1024", 1100, false},
      // Every lookup alone would succeed in both: fewer descriptors than a listing may need are
      // left, and in the second the first listing would fail, after the user pressed Enter.
      {"fewer descriptors left than a listing may need", "--nofile=1024:1024", 1014, false},
      {"every descriptor but one taken by the lookups", "--nofile=1024:1024", 1021, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProbeScratch scratch;
    RunOptions options;
    options.environment = scratch.Environment();
    options.wrapper = {"/usr/bin/prlimit", c.limit};
    std::string expected = AllFailing();
    for (int i = 0; i < c.folders; ++i) {
      const std::string folder = scratch.MakeDir("given/" + std::to_string(i));
      options.arguments.push_back(folder);
      expected += folder + "(" + folder + ")を取得します。\nEnter押下で実行\n";  // an empty folder lists nothing
    }
    expected += kClosing;
    options.input_stays_open = !c.listed;  // a run that fails must not wait for anything
    options.deadline = 30s;
    const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
    EXPECT_FALSE(result.timed_out);
    if (c.listed) {
      EXPECT_EQ(result.output.size(), expected.size());
      EXPECT_TRUE(result.output == expected);
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(result.exit_status, 0);
    } else {
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(result.errors, FatalLine("cannot open a folder: Too many open files"));
      EXPECT_EQ(result.exit_status, 1);
    }
  }
}

// The script modes hold no folder open in advance: each path is opened when its turn comes, so
// thousands of folders are answered under a limit of 1,024 descriptors, which the dialogue could
// not hold at once.
TEST_F(RobustnessE2eTest, TheScriptModesAnswerThousandsOfFoldersUnderASmallLimit) {
  const ProbeScratch scratch;
  RunOptions options;
  options.environment = scratch.Environment();
  options.wrapper = {"/usr/bin/prlimit", "--nofile=1024:1024"};
  for (int i = 0; i < 2000; ++i) {
    const std::string folder = scratch.MakeDir("given/" + std::to_string(i));
    options.arguments.push_back(folder);
  }
  options.deadline = 120s;
  for (const char* mode : {"--summary", "--json"}) {
    SCOPED_TRACE(mode);
    RunOptions run = options;
    run.arguments.insert(run.arguments.begin(), mode);
    const RunResult result = RunProgram(STORAGE_PROBE_BINARY, run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exit_status, 0);
    const std::string last = scratch / "given/1999";
    const std::string shown = std::string(mode) == "--json" ? "\"obtained\": true" : "r l w  -";
    std::size_t obtained = 0;
    for (std::size_t at = result.output.find(shown); at != std::string::npos; at = result.output.find(shown, at + 1)) {
      ++obtained;
    }
    EXPECT_EQ(obtained, 2000u);  // every folder given; none of the seven is here
    EXPECT_NE(result.output.find(last), std::string::npos);
  }
}

// A shortage of the process met while a path is tried ends the run with one line naming it, and
// the status of the mode for an end it cannot survive: never an answer about the path. What was
// written is kept and ends with a whole line: the summary's and the verdict's lines are written
// once every path is tried (none here), and the report, written as it is made, stops at the end
// of a line, a JSON document cut short, which no reader takes for a whole one.
TEST_F(RobustnessE2eTest, AShortageWhileTryingAPathEndsTheScriptModes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  SKIP_FOR(Precondition::kSanitizerRuntime, "it needs descriptors of its own");
#endif
  const std::string file = scratch_.MakeFile("file", "content");
  const struct {
    std::vector<std::string> arguments;
    std::string expectations;
    int status;
    std::string during;
  } cases[] = {
      {{"--summary"}, "", 1, "cannot try access to a path"},
      // The report says first who asked, and runs short there.
      {{"--json"}, "", 1, "cannot read who this process is"},
      {{"--expect", "-"}, "allow read " + file + "\n", 2, "cannot try access to a path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    RunOptions options;
    options.environment = Environment({{"SystemRoot", scratch_ / "home"}});
    options.arguments = c.arguments;
    options.input = c.expectations;
    options.wrapper = {"/usr/bin/prlimit", "--nofile=4"};
    const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
    if (c.arguments.front() == "--json") {
      EXPECT_TRUE(result.output.starts_with("{\n  \"schema\": 1,\n")) << result.output;
      EXPECT_TRUE(result.output.ends_with("\"\n")) << result.output;  // inside the document, at a line's end
    } else {
      EXPECT_EQ(result.output, "");
    }
    EXPECT_EQ(result.errors, FatalLine(c.during + ": Too many open files"));
    EXPECT_EQ(result.exit_status, c.status);
  }
}

// On a terminal, whatever bytes are typed, each wait takes one character and the next one blocks
// until more is typed: neither an invalid byte nor a non-blocking terminal ends the waits.
TEST_F(RobustnessE2eTest, TypedBytesNeverEndTheWaitsOnATerminal) {
  const struct {
    const char* what;
    std::string typed;
    int characters;  // how many waits it satisfies
    bool nonblocking;
  } cases[] = {
      {"Enter", "\n", 1, false},
      {"a byte that is never UTF-8, then Enter", "\xFF\n", 2, false},
      {"a Latin-1 letter, then Enter", "\xE9\n", 2, false},
      {"a Japanese letter, then Enter", "\xE3\x81\x82\n", 2, false},
      {"Enter on a terminal left non-blocking", "\n", 1, true},
      {"an invalid byte on a terminal left non-blocking", "\xFF\n", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.environment = Environment();
    options.nonblocking_stdio = c.nonblocking;
    InteractiveRun run(STORAGE_PROBE_BINARY, options, /*on_terminal=*/true);
    const std::string first = Prompt(kSystemRoot, kMarker);
    ASSERT_EQ(run.ReadUntil(first), first);
    EXPECT_EQ(run.ReadFor(300ms), first);  // the first wait blocks
    run.Write(c.typed);
    const auto next = static_cast<Target>(kSystemRoot + c.characters);
    const std::string reached = AllFailing(kSystemRoot, static_cast<Target>(next - 1)) + Prompt(next, kMarker);
    EXPECT_EQ(run.ReadUntil(reached), reached);
    EXPECT_EQ(run.ReadFor(400ms), reached);  // and so does the next one
    run.Write(std::string(8, '\n'));
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.output(), AllFailing() + kClosing);
  }
}

TEST_F(RobustnessE2eTest, ANonBlockingPipeWithASlowReaderGetsEveryLine) {
  const std::string temp = scratch_.MakeDir("temp");
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "entry-%05d-with-a-name-long-enough-to-fill-the-pipe", i);
    scratch_.MakeFile(std::string("temp/") + name);
    lines.push_back(temp + "/" + name);
  }
  const std::string expected = AllFailing(kSystemRoot, kSandbox) + Section(kTemp, temp, lines) + AllFailing(kMusic) +
                               kClosing;
  RunOptions options;
  options.environment = Environment({{"TEMP", temp}});
  options.nonblocking_stdio = true;
  options.read_delay = 500ms;  // the pipe fills long before the reader starts
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(result.output.size(), expected.size());
  EXPECT_TRUE(result.output == expected);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
}

// Output that cannot be written ends the run at once: no wait follows (input never ends here),
// and the status is never success.
TEST_F(RobustnessE2eTest, LostOutputEndsTheRunAtOnceAndIsNeverSuccess) {
  const struct {
    const char* what;
    std::function<void(RunOptions&)> arrange;
    int status;
    int signal;
    std::string errors;
  } cases[] = {
      {"a reader that has gone", [](RunOptions& o) { o.reader_gone = true; }, -1, SIGPIPE, ""},
      {"a reader that has gone, SIGPIPE inherited ignored",
       [](RunOptions& o) {
         o.reader_gone = true;
         o.ignore_sigpipe = true;
       },
       -1, SIGPIPE, ""},
      {"a full device", [](RunOptions& o) { o.output_file = "/dev/full"; }, 1, 0,
       FatalLine("cannot write to standard output: No space left on device")},
      {"no standard output at all", [](RunOptions& o) { o.output_closed = true; }, 1, 0,
       FatalLine("cannot write to standard output: Bad file descriptor")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options;
    options.environment = Environment({{"TEMP", scratch_.MakeDir("temp")}});
    options.input_stays_open = true;
    c.arrange(options);
    const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.errors, c.errors);
  }
}

}  // namespace
