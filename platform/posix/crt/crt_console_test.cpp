#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/crt.h"
#include "platform/posix/common/host_name_cases.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/runtime/host_bytes_string.h"
#include "tests/doubles/scratch_dir.h"

namespace {

// Writes `text` and one more line through standard output in text mode into `file`; exits 0 when
// the stream is still good. Runs in a child: text mode stays for the life of the process.
[[noreturn]] void WriteInTextMode(const std::string& file, const std::wstring& text) {
  if (!std::freopen(file.c_str(), "w", stdout) || !std::setlocale(LC_ALL, "C.UTF-8")) std::_Exit(3);
  _setmode(_fileno(stdout), _O_TEXT);
  std::wcout << text << L'\n' << L"after\n";
  std::wcout.flush();
  std::_Exit(std::wcout.good() ? 0 : 2);
}

const std::wstring kBoundaries = L"\x7F\x80\x7FF\x800\xD7FF\xE000\xFFFF\U00010000\U0010FFFF";
const std::string kBoundaryBytes =
    "\x7F" "\xC2\x80" "\xDF\xBF" "\xE0\xA0\x80" "\xED\x9F\xBF" "\xEE\x80\x80" "\xEF\xBF\xBF"
    "\xF0\x90\x80\x80" "\xF4\x8F\xBF\xBF";

// To a file, a host byte carried as a lone unit goes back as that byte; a character UTF-8
// cannot carry is "?"; neither fails the stream, so the next line still arrives.
TEST(CrtConsoleDeathTest, EveryCharacterReachesAFileAndNoneFailsTheStream) {
  const struct {
    std::wstring text;
    std::string bytes;
  } cases[] = {
      {L"plain", "plain"},
      {L"テスト\U0001F3B5", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xF0\x9F\x8E\xB5"},
      {L"bad\xDCFF\xDC80.txt", "bad\xFF\x80.txt"},
      {L"lone\xD800 surrogate\xDC7F\xDFFF", "lone? surrogate??"},
      {std::wstring(1, static_cast<wchar_t>(0x110000)) + L"beyond", "?beyond"},
      // Each length's boundaries and those of the surrogates, twice: in a block of 16 units
      // converted at once, and in the units after it.
      {kBoundaries + kBoundaries, kBoundaryBytes + kBoundaryBytes},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    const std::string file = dir / "out";
    EXPECT_EXIT(WriteInTextMode(file, c.text), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ScratchDir::ReadFile(file), c.bytes + "\nafter\n");
  }
}

// Puts `units` of "x" and then "テ\n" into `file` unit by unit, as a line's end is put, through
// standard output's buffer in text mode; exits 0.
[[noreturn]] void PutUnitsAfter(const std::string& file, std::size_t units) {
  if (!std::freopen(file.c_str(), "w", stdout) || !std::setlocale(LC_ALL, "C.UTF-8")) std::_Exit(3);
  _setmode(_fileno(stdout), _O_TEXT);
  std::wstreambuf* out = std::wcout.rdbuf();
  for (std::size_t i = 0; i < units; ++i) out->sputc(L'x');
  out->sputc(L'テ');
  out->sputc(L'\n');
  out->pubsync();
  std::_Exit(0);
}

// A unit put alone still finds room when the buffer is all but full: what came before is
// written out first, and nothing is lost or cut (or written past the buffer, which the
// address-checked build sees).
TEST(CrtConsoleDeathTest, AUnitPutIntoAnAlmostFullBufferIsWrittenWhole) {
  ScratchDir dir;
  for (std::size_t units : {std::size_t{10}, std::size_t{65535}, std::size_t{65536 * 2 - 1}}) {
    const std::string file = dir / "out";
    EXPECT_EXIT(PutUnitsAfter(file, units), testing::ExitedWithCode(0), "");
    EXPECT_EQ(ScratchDir::ReadFile(file), std::string(units, 'x') + "\xE3\x83\x86\n") << units;
  }
}

// Writes three lines through standard output in text mode into a socket that keeps the bounds of
// each write, and exits 0 when each line arrived in exactly one write of its own.
[[noreturn]] void WriteLinesOneWriteEach() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0 || dup2(pair[0], STDOUT_FILENO) < 0) std::_Exit(3);
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::_Exit(3);
  _setmode(_fileno(stdout), _O_TEXT);
  const std::wstring lines[] = {L"/tmp/first", L"/tmp/テスト/" + std::wstring(3000, L'x'), L"/tmp/third"};
  for (const std::wstring& line : lines) {
    std::wcout << line << L'\n';
    std::wcout.flush();
  }
  for (const std::wstring& line : lines) {
    char record[8192];
    const ssize_t n = recv(pair[1], record, sizeof record, MSG_DONTWAIT);
    if (n <= 0 || static_cast<std::size_t>(n) < line.size() + 1) std::_Exit(4);  // not the whole line
    if (record[n - 1] != '\n') std::_Exit(5);
  }
  char extra[16];
  std::_Exit(recv(pair[1], extra, sizeof extra, MSG_DONTWAIT) < 0 ? 0 : 6);
}

// A reader of a pipe gets each line in one piece, as line-oriented readers expect.
TEST(CrtConsoleDeathTest, EachFlushedLineIsOneWrite) {
  EXPECT_EXIT(WriteLinesOneWriteEach(), testing::ExitedWithCode(0), "");
}

// The path of each name of the table under `prefix`, as a listing makes it.
HSTRING MadePath(const platform_posix::HostText& prefix, const std::string& name) {
  HSTRING path = nullptr;
  if (platform_posix::MakeHostBytesString(prefix, name, &path) != S_OK) std::_Exit(3);
  return path;
}

// Puts into standard output in text mode, now on `fd`, the path of each name of the table under
// `prefix` (all of them, or the first `count`), each a line put as the dialogue puts a listing's
// line: `exact`, the very text of the string made from the host bytes; otherwise a copy of that
// text, which the stream can only encode. Exits 0.
[[noreturn]] void PutListingLines(int fd, const std::string& prefix, bool exact, std::size_t count) {
  if (dup2(fd, STDOUT_FILENO) < 0 || !std::setlocale(LC_ALL, "C.UTF-8")) std::_Exit(3);
  _setmode(_fileno(stdout), _O_TEXT);
  std::wstreambuf* out = std::wcout.rdbuf();
  const platform_posix::HostText folder(prefix);
  for (std::size_t i = 0; i < count && i < std::size(platform_posix::kHostNameCases); ++i) {
    const HSTRING path = MadePath(folder, platform_posix::kHostNameCases[i].bytes);
    UINT32 length = 0;
    const wchar_t* text = WindowsGetStringRawBuffer(path, &length);
    const std::wstring copy(text, length);
    out->sputn(exact ? text : copy.c_str(), length);
    out->sputc(L'\n');
    out->pubsync();
    WindowsDeleteString(path);
  }
  std::_Exit(0);
}

// What PutListingLines must write: each path encoded as standard output encodes wide text.
std::string EncodedLines(const std::string& prefix, platform_posix::Unencodable policy, std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count && i < std::size(platform_posix::kHostNameCases); ++i) {
    lines += *platform_posix::HostBytesFromWide(
                 platform_posix::WideFromHostBytes(prefix + platform_posix::kHostNameCases[i].bytes), policy) +
             "\n";
  }
  return lines;
}

const std::string kPrefixes[] = {"/tmp/listing/", "/tmp/\xFF\xE3\x83/", std::string(70000, 'p') + "/"};
constexpr std::size_t kAll = SIZE_MAX;

// A listing's line written as the host bytes it was read as is, byte for byte, what encoding
// its text gives to a file: for every kind of name, under a folder whose own bytes are not UTF-8
// too, and on lines longer than the stream's buffer.
TEST(CrtConsoleDeathTest, AListingLineReachesAFileAsItsTextEncodes) {
  ScratchDir dir;
  for (const std::string& prefix : kPrefixes) {
    std::string written[2];
    for (const bool exact : {true, false}) {
      const std::string file = dir / "out";
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      EXPECT_EXIT(PutListingLines(fd, prefix, exact, kAll), testing::ExitedWithCode(0), "");
      close(fd);
      written[exact] = ScratchDir::ReadFile(file);
    }
    const std::string expected = EncodedLines(prefix, platform_posix::Unencodable::kHostByteOrQuestionMark, kAll);
    EXPECT_EQ(written[true], expected) << prefix.size();
    EXPECT_EQ(written[false], expected) << prefix.size();
  }
}

// Drains what is waiting at `fd` without blocking.
std::string ReadWaiting(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

// Through a pipe the same; on a terminal, where a host byte is "?" and never goes out as it is
// (it could be a C1 control), the bytes a line was read as are not used.
TEST(CrtConsoleDeathTest, AListingLineReachesAPipeAndATerminalAsItsTextEncodes) {
  const std::size_t count = std::size(platform_posix::kHostNameCases);
  for (const std::string& prefix : {kPrefixes[0], kPrefixes[1]}) {
    for (const bool exact : {true, false}) {
      int pipe_ends[2];
      ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK), 0);
      EXPECT_EXIT(PutListingLines(pipe_ends[1], prefix, exact, count), testing::ExitedWithCode(0), "");
      close(pipe_ends[1]);
      EXPECT_EQ(ReadWaiting(pipe_ends[0]),
                EncodedLines(prefix, platform_posix::Unencodable::kHostByteOrQuestionMark, count))
          << "pipe " << exact;
      close(pipe_ends[0]);

      // A terminal in raw mode, so that what arrives is what was written; a few names, well
      // within what it holds unread.
      const std::size_t few = 8;
      const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(terminal, 0);
      ASSERT_EQ(grantpt(terminal), 0);
      ASSERT_EQ(unlockpt(terminal), 0);
      const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
      ASSERT_GE(side, 0);
      termios raw{};
      ASSERT_EQ(tcgetattr(side, &raw), 0);
      cfmakeraw(&raw);
      ASSERT_EQ(tcsetattr(side, TCSANOW, &raw), 0);
      EXPECT_EXIT(PutListingLines(side, prefix, exact, few), testing::ExitedWithCode(0), "");
      fcntl(terminal, F_SETFL, O_NONBLOCK);
      EXPECT_EQ(ReadWaiting(terminal), EncodedLines(prefix, platform_posix::Unencodable::kQuestionMark, few))
          << "terminal " << exact;
      close(side);
      close(terminal);
    }
  }
}

}  // namespace
