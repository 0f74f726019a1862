// The real binary in prepared environments: its whole transcript, byte for byte.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/transcript.h"
#include "tests/doubles/skip_for.h"

namespace {

using namespace std::chrono_literals;
using namespace transcript;

using ProbeE2eTest = ProbeFixture;

TEST_F(ProbeE2eTest, NothingObtainedGivesEveryFailureTextAndExitsZero) {
  // Empty input, a line of text and more Enters than there are waits must all give the same
  // transcript, so what is typed never changes what is shown, and no error is printed.
  for (const std::string& input : std::vector<std::string>{"", "abc\n", "\n\n\n\n\n\n\n\n\n\n"}) {
    // No variables are overridden, so every location fails here and the output is the failure text
    // of each section followed by the closing.
    const RunResult result = Run({}, input);
    EXPECT_EQ(result.output, AllFailing() + kClosing) << "input " << input;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(ProbeE2eTest, OutputIsUtf8WhateverLocaleTheCallerHas) {
  // The caller's locale varies from unset, through C and POSIX (where LC_ALL outranks LC_CTYPE),
  // to Japanese in UTF-8 and in EUC-JP; the expected bytes stay the same for every one.
  const std::map<std::string, std::string> locales[] = {
      {}, {{"LANG", "C"}}, {{"LC_ALL", "C"}}, {{"LC_ALL", "ja_JP.UTF-8"}}, {{"LANG", "ja_JP.EUC-JP"}},
      {{"LC_ALL", "POSIX"}, {"LC_CTYPE", "C"}}};
  for (const auto& locale : locales) {
    const RunResult result = Run(locale);
    EXPECT_EQ(result.output, AllFailing() + kClosing);
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST_F(ProbeE2eTest, WithoutAUtf8LocaleItSaysSoAndWritesNothing) {
  // The C library's locales are hidden behind an empty folder in a mount namespace of the run's own.
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to hide the installed locales");
  // The empty folder is bound over /usr/lib/locale inside the new namespace, so the host's locales
  // stay untouched for every other process.
  const std::string empty = scratch_.MakeDir("no-locales");
  RunOptions options;
  options.environment = Environment();
  // The shell receives the empty folder as $0 and the program path, the argument after the
  // wrapper, as $1; it execs the program only if the bind mount succeeded.
  options.wrapper = {"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c",
                     "mount --bind \"$0\" /usr/lib/locale && exec \"$1\"", empty};
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  // An error naming unshare means the namespace could not be made at all, so the case is skipped
  // instead of failed.
  if (result.errors.find("unshare") != std::string::npos) SKIP_FOR(Precondition::kNamespaces, result.errors);
  EXPECT_EQ(result.output, "");
  // Exactly one line of error and no output: the program stops before writing any section.
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_NE(result.errors.find("no UTF-8 locale"), std::string::npos) << result.errors;
  EXPECT_EQ(result.exit_status, 1);
}

// Off a terminal there is no line buffering, so each single character ends one wait.
TEST_F(ProbeE2eTest, InputThatNeverEndsIsConsumedOneCharacterPerWait) {
  RunOptions options;
  options.environment = Environment();
  InteractiveRun run(STORAGE_PROBE_BINARY, options, /*on_terminal=*/false);
  ASSERT_EQ(run.ReadUntil(Prompt(kSystemRoot, kMarker)), Prompt(kSystemRoot, kMarker));
  // 300 ms with no input must add nothing: the program blocks at the prompt and does not read
  // ahead.
  EXPECT_EQ(run.ReadFor(300ms), Prompt(kSystemRoot, kMarker));  // and waits there
  run.Write("x");
  // One "x" ends the first wait: SystemRoot's failing section appears, with no folder and no
  // entries, followed by the ProgramFiles prompt.
  EXPECT_EQ(run.ReadUntil(Prompt(kProgramFiles, kMarker)), Section(kSystemRoot, std::nullopt, {}) +
                                                                  Prompt(kProgramFiles, kMarker));
  EXPECT_EQ(run.ReadFor(300ms), Section(kSystemRoot, std::nullopt, {}) + Prompt(kProgramFiles, kMarker));
  // Seven characters answer the six remaining prompts plus the final wait after the last section.
  run.Write("1234567");  // the six other waits and the last one
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.output(), AllFailing() + kClosing);
}

TEST_F(ProbeE2eTest, OnATerminalEachWaitBlocksUntilEnter) {
  RunOptions options;
  options.environment = Environment();
  // On a terminal in canonical mode no byte reaches the program before Enter, which is what lets
  // the 400 ms read show nothing new.
  InteractiveRun run(STORAGE_PROBE_BINARY, options, /*on_terminal=*/true);
  // Nothing comes before the first prompt, and it comes whole.
  EXPECT_EQ(run.ReadUntil(Prompt(kSystemRoot, kMarker)), Prompt(kSystemRoot, kMarker));
  run.Write("ab");  // typed, but no Enter yet
  EXPECT_EQ(run.ReadFor(400ms), Prompt(kSystemRoot, kMarker));
  // The three characters of "ab\n" are consumed one per wait, answering SystemRoot, ProgramFiles
  // and Sandbox and leaving the run at the Temp prompt.
  run.Write("\n");  // "ab\n" satisfies this wait and the next two
  const std::string through_fourth = AllFailing(kSystemRoot, kSandbox) + Prompt(kTemp, kMarker);
  EXPECT_EQ(run.ReadUntil(through_fourth), through_fourth);
  EXPECT_EQ(run.ReadFor(400ms), through_fourth);
  // Five Enters answer Temp, Music, SystemDrive, UserProfile and the final wait.
  run.Write("\n");
  run.Write("\n");
  run.Write("\n");
  run.Write("\n");
  run.Write("\n");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.output(), AllFailing() + kClosing);
}

TEST_F(ProbeE2eTest, EachLocationIsListedSubfoldersFirstEachGroupSorted) {
  const std::string windows = scratch_.MakeDir("Windows");
  scratch_.MakeDir("Windows/System32");
  scratch_.MakeDir("Windows/Fonts");
  scratch_.MakeFile("Windows/win.ini");
  const std::string program_files = scratch_.MakeDir("Program Files");
  scratch_.MakeFile("Program Files/readme.txt");
  const std::string temp = scratch_.MakeDir("temp");
  scratch_.MakeDir("temp/b");
  scratch_.MakeDir("temp/.cache");
  scratch_.MakeDir("temp/A");
  scratch_.MakeFile("temp/z.log");
  scratch_.MakeFile("temp/.lock");
  // Its first byte, 0xE3, sorts above every ASCII byte, so this name comes last among the files.
  scratch_.MakeFile("temp/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");  // テスト
  const std::string home = scratch_ / "home";
  scratch_.MakeDir("home/Music");  // empty: only the empty line follows its prompt
  // The sandbox profile lies under USERPROFILE, which is why it is listed before Temp even though
  // it is built here from the home folder.
  const std::string profile = scratch_.MakeDir("home/.local/share/Packages/Quorvendal/AC");
  scratch_.MakeDir("home/.local/share/Packages/Quorvendal/AC/LocalState");
  scratch_.MakeFile("home/.local/share/Packages/Quorvendal/AC/settings.dat");
  scratch_.MakeFile("home/notes.txt");

  const RunResult result = Run(
      {{"SystemRoot", windows}, {"ProgramFiles", program_files}, {"TEMP", temp}, {"USERPROFILE", home}});
  // Sorting is by raw bytes, folders first: ".cache" (0x2E) < "A" (0x41) < "b" (0x62), then
  // ".lock" < "z.log" < the Japanese name; SystemDrive is left unset, so it fails.
  EXPECT_EQ(result.output,
            Section(kSystemRoot, windows, {windows + "/Fonts", windows + "/System32", windows + "/win.ini"}) +
                Section(kProgramFiles, program_files, {program_files + "/readme.txt"}) +
                Section(kSandbox, profile, {profile + "/LocalState", profile + "/settings.dat"}) +
                Section(kTemp, temp,
                        {temp + "/.cache", temp + "/A", temp + "/b", temp + "/.lock", temp + "/z.log",
                         temp + "/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"}) +
                Section(kMusic, home + "/Music", {}) + Section(kSystemDrive, std::nullopt, {}) +
                Section(kUserProfile, home, {home + "/.local", home + "/Music", home + "/notes.txt"}) + kClosing);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(ProbeE2eTest, MusicLibraryComesFromUserDirsWhenItNamesOne) {
  const std::string home = scratch_ / "home";
  scratch_.MakeDir("home/Music");
  scratch_.MakeDir("home/Tunes/Album");
  // $HOME inside the quoted value is expanded, so Music resolves to home/Tunes, and the existing
  // home/Music is ignored.
  scratch_.MakeFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  const RunResult result = Run({{"XDG_CONFIG_HOME", scratch_ / "config"}});
  // SystemDrive and every section after it fail, so the tail is the failing text starting at
  // SystemDrive.
  EXPECT_EQ(result.output, AllFailing(kSystemRoot, kTemp) + Section(kMusic, home + "/Tunes", {home + "/Tunes/Album"}) +
                               AllFailing(kSystemDrive) + kClosing);
}

TEST_F(ProbeE2eTest, ThePromptShowsTheFolderOwnPathNotTheTextResolved) {
  const std::string folder = scratch_.MakeDir("x/y");
  // Both variables name x/y through redundant slashes, "." and "..", yet each section shows
  // scratch/x/y exactly.
  const RunResult result = Run({{"TEMP", scratch_ / "x//y/./"}, {"USERPROFILE", scratch_ / "x/../x/y/"}});
  EXPECT_EQ(result.output, AllFailing(kSystemRoot, kSandbox) + Section(kTemp, folder, {}) +
                               AllFailing(kMusic, kSystemDrive) + Section(kUserProfile, folder, {}) + kClosing);
}

// The expected listing is built from the live root at run time, so the test holds whatever the
// machine has in /.
TEST_F(ProbeE2eTest, UnsetSystemDriveProbesTheRoot) {
  std::vector<std::string> folders, files;
  DIR* root = opendir("/");
  ASSERT_NE(root, nullptr);
  while (const dirent* entry = readdir(root)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    (stat(("/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folders : files).push_back("/" + name);
  }
  closedir(root);
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  folders.insert(folders.end(), files.begin(), files.end());
  const RunResult result = Run({{"SystemDrive", "<unset>"}});
  EXPECT_EQ(result.output, AllFailing(kSystemRoot, kMusic) + Section(kSystemDrive, "/", folders) +
                               AllFailing(kUserProfile) + kClosing);
}

// The fifo has no writer, so anything that opened it for reading would block; a finished run shows
// it was listed without that happening.
TEST_F(ProbeE2eTest, SpecialEntriesAreListedWithoutBlockingAndPlacedByWhatTheyAre) {
  const std::string temp = scratch_.MakeDir("temp");
  scratch_.MakeDir("temp/real");
  ASSERT_EQ(mkfifo((temp + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/nonexistent", (temp + "/broken").c_str()), 0);
  // The link's target is relative, so it resolves to temp/real, and the link is sorted among the
  // folders: "link-to-dir" < "real".
  ASSERT_EQ(symlink("real", (temp + "/link-to-dir").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = temp + "/socket";
  socket_path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // A link that points to itself makes USERPROFILE unresolvable, so the sandbox, Music and
  // UserProfile sections all fail.
  ASSERT_EQ(symlink("loop", (scratch_ / "loop").c_str()), 0);

  const RunResult result = Run({{"TEMP", temp}, {"USERPROFILE", scratch_ / "loop"}});
  // Among the non-folders, the broken link, the fifo and the socket sort as "broken" < "fifo" <
  // "socket".
  EXPECT_EQ(result.output,
            AllFailing(kSystemRoot, kSandbox) +
                Section(kTemp, temp,
                        {temp + "/link-to-dir", temp + "/real", temp + "/broken", temp + "/fifo", temp + "/socket"}) +
                AllFailing(kMusic) + kClosing);
  close(sock);
}

TEST_F(ProbeE2eTest, PercentSignsInAPathAreShownLiterally) {
  // The percent signs must appear as they are, not be expanded or dropped when the prompt and
  // entries are formatted.
  const std::string temp = scratch_.MakeDir("%1%-%2%-%");
  const RunResult result = Run({{"TEMP", temp}});
  EXPECT_EQ(result.output, AllFailing(kSystemRoot, kSandbox) + Section(kTemp, temp, {}) + AllFailing(kMusic) + kClosing);
}

TEST_F(ProbeE2eTest, HostileNamesAreExactInAFileAndHarmlessOnATerminal) {
  const std::string temp = scratch_.MakeDir("temp");
  scratch_.MakeFile("temp/a\nb");
  scratch_.MakeFile("temp/\x1b]0;owned\a");
  scratch_.MakeFile("temp/bad\xFF\xFE.txt");
  const std::string odd = scratch_.MakeDir("odd\xE9");  // its own name is not UTF-8
  scratch_.MakeFile("odd\xE9/inside");

  // A file or a pipe gets every name byte for byte, so a program reading it can open each one.
  const RunResult to_file = Run({{"TEMP", temp}, {"USERPROFILE", odd}});
  EXPECT_EQ(to_file.output,
            AllFailing(kSystemRoot, kSandbox) +
                Section(kTemp, temp, {temp + "/\x1b]0;owned\a", temp + "/a\nb", temp + "/bad\xFF\xFE.txt"}) +
                AllFailing(kMusic, kSystemDrive) + Section(kUserProfile, odd, {odd + "/inside"}) + kClosing);

  RunOptions options;
  options.environment = Environment({{"TEMP", temp}, {"USERPROFILE", odd}});
  InteractiveRun run(STORAGE_PROBE_BINARY, options, /*on_terminal=*/true);
  // Eight Enters: seven prompts plus the final wait.
  run.Write("\n\n\n\n\n\n\n\n");
  EXPECT_EQ(run.Finish(), 0);
  // On a terminal the echoed Enter ends each prompt line; here echo is off, so compare as a file.
  const std::string shown_odd = scratch_ / "odd?";
  // On the terminal each control byte and each byte that is not valid UTF-8 is shown as "?",
  // including the 0xE9 in the folder's own name; the order still follows the raw names.
  EXPECT_EQ(run.output(), AllFailing(kSystemRoot, kSandbox) +
                              Section(kTemp, temp, {temp + "/?]0;owned?", temp + "/a?b", temp + "/bad??.txt"}) +
                              AllFailing(kMusic, kSystemDrive) +
                              Section(kUserProfile, shown_odd, {shown_odd + "/inside"}) + kClosing);
}

// A folder changed between its prompt and Enter: the listing reads the folder that was obtained
// (held open since), never another one its path names now, and the run goes on. Each listing asks
// for read permission again, so a folder this user may no longer read lists nothing (run as
// nobody, since root reads anything).
TEST_F(ProbeE2eTest, AFolderChangedBeforeEnterIsListedAsTheOneObtained) {
  const struct {
    const char* what;
    bool as_nobody;
    // Runs while the program waits at the Temp prompt, after the folder was obtained and before
    // its Enter.
    std::function<void(const ScratchDir&, const std::string&)> change;
    std::string lines;  // after the prompt, relative to the folder
  } cases[] = {
      {"removed", false, [](const ScratchDir&, const std::string& temp) { std::filesystem::remove_all(temp); }, ""},
      {"swapped for a link to another folder", false,
       [](const ScratchDir& scratch, const std::string& temp) {
         std::filesystem::rename(temp, scratch / "temp.moved");
         std::filesystem::create_directory_symlink(scratch / "elsewhere", temp);
       },
       "/mine\n"},
      {"made unreadable", true, [](const ScratchDir&, const std::string& temp) { chmod(temp.c_str(), 0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scratch tree for each case, so a removed or locked folder cannot affect the next
    // case.
    const ProbeScratch scratch;
    const std::string temp = scratch.MakeDir("temp");
    scratch.MakeFile("temp/mine");
    scratch.MakeFile("elsewhere/theirs");
    RunOptions options;
    options.environment = scratch.Environment({{"TEMP", temp}});
    // Dropping root applies only when running as root; an ordinary user is already unprivileged.
    options.drop_root = c.as_nobody && geteuid() == 0;
    InteractiveRun run(c.as_nobody ? scratch.BinaryForAnyUser() : STORAGE_PROBE_BINARY, options, /*on_terminal=*/false);
    // "123" answers the first three prompts, leaving the run at the Temp prompt with the folder
    // obtained.
    run.Write("123");
    const std::string before = AllFailing(kSystemRoot, kSandbox) + Prompt(kTemp, temp);
    ASSERT_EQ(run.ReadUntil(before), before);
    c.change(scratch, temp);
    // Five characters answer Temp, Music, SystemDrive, UserProfile and the final wait.
    run.Write("45678");
    EXPECT_EQ(run.Finish(), 0);
    // Only the swap lists anything, and it lists "mine" from the moved original under the old
    // path, never "theirs".
    const std::string listed = c.lines.empty() ? "" : temp + c.lines;
    EXPECT_EQ(run.output(), before + listed + "\n" + AllFailing(kMusic) + kClosing);
  }
}

TEST_F(ProbeE2eTest, AnUnprivilegedUserSeesOnlyWhatItCanOpen) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to switch to an unprivileged user");
  const std::string binary = BinaryForAnyUser();
  const std::string locked = scratch_.MakeDir("locked");
  // Only root can enter it, so TEMP fails once the run drops root.
  chmod(locked.c_str(), 0700);  // root's alone
  const std::string open = scratch_.MakeDir("open");
  scratch_.MakeDir("open/private");
  chmod((open + "/private").c_str(), 0700);
  scratch_.MakeFile("open/public");

  RunOptions options;
  options.environment = Environment({{"TEMP", locked}, {"USERPROFILE", open}});
  options.drop_root = true;
  const RunResult result = RunProgram(binary, options);
  // "private" is listed, since the parent can be read, even though the user could not open it; as
  // a folder it comes before "public".
  EXPECT_EQ(result.output, AllFailing(kSystemRoot, kSystemDrive) +
                               Section(kUserProfile, open, {open + "/private", open + "/public"}) + kClosing);
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
