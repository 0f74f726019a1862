// The C runtime's standard streams on this host.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <locale>
#include <new>
#include <streambuf>

#include "platform/crt.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/process_end.h"

namespace {

using platform_posix::CarriesHostByte;
using platform_posix::DecodeHostCharacter;
using platform_posix::EncodeUtf8;
using platform_posix::HostByteOf;
using platform_posix::EndProcess;

// Blocks until `fd` is ready for `events`: a descriptor left non-blocking by whoever started the
// process says "try again", which means exactly that, never an end or a failure.
void WaitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) EndProcess("cannot wait for a standard stream", errno);
  }
}

constexpr std::size_t kMaxUtf8Bytes = 4;

// write(2) itself. The C library's write is a point where a thread can be cancelled, which in a
// process with threads costs two atomic operations a call; this process never cancels a thread,
// and a listing makes a call per line.
ssize_t WriteBytes(int fd, const char* bytes, std::size_t count) {
  return static_cast<ssize_t>(syscall(SYS_write, fd, bytes, count));
}

// Standard wide output in text mode: wide characters become UTF-8, the console's encoding, in a
// buffer of its own, written to the descriptor in one piece at each flush (or when full). The C
// library's own wide streams write a line in many small pieces; this keeps to one write per
// line, as line-oriented readers of a pipe expect.
class TextModeOutput final : public std::wstreambuf {
 public:
  // The buffer keeps no C++ locale of its own (which would otherwise pin whatever locale is
  // global now for the rest of the process).
  // `must_write`: output that cannot be written ends the process (standard output); otherwise
  // it is dropped (standard error, which has no one else to tell).
  TextModeOutput(int fd, bool must_write) : fd_(fd), exact_(isatty(fd) == 0), must_write_(must_write) {
    pubimbue(std::locale::classic());
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    if (sizeof bytes_ - used_ < kMaxUtf8Bytes) Drain();
    used_ = static_cast<std::size_t>(Put(traits_type::to_char_type(c), bytes_ + used_) - bytes_);
    return c;
  }

  std::streamsize xsputn(const wchar_t* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count;) {
      // As many units as surely fit, even if each takes the most bytes; ASCII is one byte each.
      std::size_t room = (sizeof bytes_ - used_) / kMaxUtf8Bytes;
      if (room == 0) {
        Drain();
        room = sizeof bytes_ / kMaxUtf8Bytes;
      }
      const std::streamsize end = i + std::min<std::streamsize>(count - i, static_cast<std::streamsize>(room));
      char* out = bytes_ + used_;  // a local, so that the stores below need not reload `used_`
      for (; end - i >= kBlock; i += kBlock) out = PutBlock(text + i, out);
      for (; i < end; ++i) out = Put(text[i], out);
      used_ = static_cast<std::size_t>(out - bytes_);
    }
    return count;
  }

  int sync() override {
    Drain();
    return 0;
  }

 private:
  static constexpr std::streamsize kBlock = 16;

  // Converts kBlock units to `out`: most paths are ASCII, and a block of ASCII is narrowed at
  // once (loops over a copy the compiler can vectorise, since `out` may alias nothing of it).
  char* PutBlock(const wchar_t* text, char* out) const {
    std::uint32_t block[kBlock];
    std::memcpy(block, text, sizeof block);
    std::uint32_t any = 0;
    for (std::uint32_t unit : block) any |= unit;
    if (any >= 0x80) return PutEach(block, out);
    char narrow[kBlock];
    for (std::streamsize k = 0; k < kBlock; ++k) narrow[k] = static_cast<char>(block[k]);
    std::memcpy(out, narrow, sizeof narrow);
    return out + kBlock;
  }

  // Converts a block that is not all ASCII unit by unit; kept out of line, so that the ASCII
  // path around it stays small.
  [[gnu::noinline]] char* PutEach(const std::uint32_t (&block)[kBlock], char* out) const {
    for (std::uint32_t unit : block) out = Put(static_cast<wchar_t>(unit), out);
    return out;
  }

  // Converts one unit to `out`, which has room for the longest form; returns the end.
  char* Put(wchar_t unit, char* out) const {
    const auto c = static_cast<std::uint32_t>(unit);
    if (c < 0x80) {  // kept apart, so that the common case stays a few instructions
      *out = static_cast<char>(c);
      return out + 1;
    }
    if (c >= 0x800 && c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {  // the letters of most scripts
      out[0] = static_cast<char>(0xE0 | c >> 12);
      out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      return out + 3;
    }
    return PutRare(unit, out);
  }

  char* PutRare(wchar_t unit, char* out) const {
    if (const std::size_t n = EncodeUtf8(unit, out)) return out + n;
    if (CarriesHostByte(unit)) {
      // A byte of a host name that is not UTF-8: exact for a program reading a file or pipe,
      // which must be able to open the name; a terminal could only show it as garbage.
      *out = exact_ ? HostByteOf(unit) : '?';
      return out + 1;
    }
    *out = '?';  // UTF-8 cannot carry it; the stream goes on
    return out + 1;
  }

  // Writes out the buffered bytes. Output that cannot be written ends the process: going on
  // would wait for input that nobody sees asked for, and end as if the report had been given.
  void Drain() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = WriteBytes(fd_, bytes_ + done, used_ - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitUntilReady(fd_, POLLOUT);
      } else if (!must_write_) {
        break;
      } else if (n < 0 && errno == EPIPE) {
        platform_posix::EndProcessForClosedPipe();
      } else {
        EndProcess("cannot write to standard output", n < 0 ? errno : EIO);
      }
    }
    used_ = 0;
  }

  int fd_;
  bool exact_;  // a file or a pipe, not a terminal
  bool must_write_;
  std::size_t used_ = 0;
  char bytes_[1 << 16];
};

// Standard wide input in text mode: bytes decode as host text does, so any byte sequence is
// characters (a byte that is not UTF-8 is one character) and only a real end of input ends it.
class TextModeInput final : public std::wstreambuf {
 public:
  explicit TextModeInput(int fd) : fd_(fd) { pubimbue(std::locale::classic()); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::size_t made = 0;
    for (;;) {
      wchar_t unit = 0;
      while (made < kUnits && start_ < end_) {
        const std::size_t n = DecodeHostCharacter({bytes_ + start_, end_ - start_}, !ended_, &unit);
        if (n == 0) break;  // the start of a character whose other bytes are still to come
        units_[made++] = unit;
        start_ += n;
      }
      if (made > 0 || ended_) break;
      ReadMore();
    }
    if (made == 0) return traits_type::eof();
    setg(units_, units_, units_ + made);
    return traits_type::to_int_type(units_[0]);
  }

 private:
  void ReadMore() {
    std::memmove(bytes_, bytes_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    for (;;) {
      const ssize_t n = read(fd_, bytes_ + end_, sizeof bytes_ - end_);
      if (n > 0) {
        end_ += static_cast<std::size_t>(n);
        return;
      }
      if (n == 0) {
        ended_ = true;
        return;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilReady(fd_, POLLIN);
        continue;
      }
      EndProcess("cannot read standard input", errno);
    }
  }

  static constexpr std::size_t kUnits = 4096;
  int fd_;
  bool ended_ = false;
  std::size_t start_ = 0, end_ = 0;  // undecoded bytes
  char bytes_[4096];
  wchar_t units_[kUnits];
};

// A standard descriptor that the process was started without is taken by /dev/null, opened so
// that reading it ends at once and writing to it fails: a folder or file the process opens later
// can then never land on it and receive the output.
void TakeIfClosed(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int null = open("/dev/null", flags | O_NOCTTY);
  if (null < 0 || null == fd) return;
  dup2(null, fd);
  close(null);
}

void TakeClosedStandardDescriptors() {
  static const bool taken = [] {
    TakeIfClosed(STDIN_FILENO, O_RDONLY);
    TakeIfClosed(STDOUT_FILENO, O_RDONLY);  // a write fails, as to a closed descriptor
    TakeIfClosed(STDERR_FILENO, O_WRONLY);
    return true;
  }();
  static_cast<void>(taken);
}

// Live for the whole process, also while the standard streams are flushed at exit.
alignas(TextModeOutput) unsigned char output_storage[sizeof(TextModeOutput)];
alignas(TextModeOutput) unsigned char error_storage[sizeof(TextModeOutput)];
alignas(TextModeInput) unsigned char input_storage[sizeof(TextModeInput)];
bool stdout_in_text_mode = false;
bool stderr_in_text_mode = false;
bool stdin_in_text_mode = false;

}  // namespace

int _setmode(int fd, int mode) {
  if ((fd != STDOUT_FILENO && fd != STDIN_FILENO && fd != STDERR_FILENO) || mode != _O_TEXT) {
    errno = EINVAL;
    return -1;
  }
  TakeClosedStandardDescriptors();
  if (fd == STDOUT_FILENO && !stdout_in_text_mode) {
    std::wcout.flush();
    std::wcout.rdbuf(new (output_storage) TextModeOutput(fd, /*must_write=*/true));
    stdout_in_text_mode = true;
  } else if (fd == STDERR_FILENO && !stderr_in_text_mode) {
    std::wcerr.rdbuf(new (error_storage) TextModeOutput(fd, /*must_write=*/false));
    stderr_in_text_mode = true;
  } else if (fd == STDIN_FILENO && !stdin_in_text_mode) {
    std::wcin.rdbuf(new (input_storage) TextModeInput(fd));
    stdin_in_text_mode = true;
  }
  return _O_TEXT;
}

