#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/crt.h"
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

}  // namespace
