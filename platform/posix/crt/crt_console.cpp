// The C runtime's standard streams on this host.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <locale>
#include <new>
#include <optional>
#include <streambuf>
#include <string_view>

#include "platform/crt.h"
#include "platform/posix/common/host_bytes_note.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/process_end.h"

namespace {

using platform_posix::DecodeHostCharacter;
using platform_posix::EncodeHostText;
using platform_posix::EndProcess;
using platform_posix::kMaxBytesPerUnit;
using platform_posix::Unencodable;

// Blocks until `fd` is ready for `events`: a descriptor left non-blocking by whoever started the
// process says "try again", which means exactly that, never an end or a failure.
void WaitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) EndProcess("cannot wait for a standard stream", errno);
  }
}

// Standard wide output in text mode: wide characters become UTF-8, the console's encoding, in a
// buffer of its own, written to the descriptor in one piece at each flush (or when full). The C
// library's own wide streams write a line in many small pieces; this keeps to one write per
// line, as line-oriented readers of a pipe expect. A character UTF-8 cannot carry is "?" and
// never fails the stream; a unit carrying a host byte is that byte in a file or a pipe, where a
// program reading the output must be able to open the name, and "?" on a terminal, which could
// only show it as garbage.
class TextModeOutput final : public std::wstreambuf {
 public:
  // The buffer keeps no C++ locale of its own (which would otherwise pin whatever locale is
  // global now for the rest of the process).
  // `must_write`: output that cannot be written ends the process (standard output); otherwise
  // it is dropped (standard error, which has no one else to tell).
  TextModeOutput(int fd, bool must_write)
      : fd_(fd),
        unencodable_(isatty(fd) == 0 ? Unencodable::kHostByteOrQuestionMark : Unencodable::kQuestionMark),
        must_write_(must_write) {
    pubimbue(std::locale::classic());
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    const wchar_t unit = traits_type::to_char_type(c);
    Put(std::wstring_view(&unit, 1));
    return c;
  }

  // A text that is exactly a string made from host bytes is written as those bytes, which are
  // what encoding it gives where every unit carrying a host byte is written as that byte (a file
  // or a pipe): a listing's line is then copied, not encoded again. Listing 100,000 Japanese
  // names takes 19 % fewer instructions (callgrind: 234 M before, 189 M after) and its CPU time
  // went from 1.08x the floor's to 1.03x (bench/listing_bench.sh 100000, to a pipe).
  std::streamsize xsputn(const wchar_t* text, std::streamsize count) override {
    const std::wstring_view units(text, static_cast<std::size_t>(count));
    const std::optional<std::string_view> bytes =
        unencodable_ == Unencodable::kHostByteOrQuestionMark ? platform_posix::HostBytesOfText(units) : std::nullopt;
    if (bytes) {
      PutBytes(*bytes);
    } else {
      Put(units);
    }
    return count;
  }

  int sync() override {
    Drain();
    return 0;
  }

 private:
  // Encodes `text` into the buffer, writing the buffer out whenever it has no room left for the
  // next units at their longest.
  void Put(std::wstring_view text) {
    while (!text.empty()) {
      std::size_t room = (sizeof bytes_ - used_) / kMaxBytesPerUnit;
      if (room == 0) {
        Drain();
        room = sizeof bytes_ / kMaxBytesPerUnit;
      }
      const std::wstring_view part = text.substr(0, room);
      used_ = static_cast<std::size_t>(EncodeHostText(part, unencodable_, bytes_ + used_) - bytes_);
      text.remove_prefix(part.size());
    }
  }

  // Copies `bytes` into the buffer, writing the buffer out whenever it is full.
  void PutBytes(std::string_view bytes) {
    while (!bytes.empty()) {
      if (used_ == sizeof bytes_) Drain();
      const std::size_t part = std::min(bytes.size(), sizeof bytes_ - used_);
      std::memcpy(bytes_ + used_, bytes.data(), part);
      used_ += part;
      bytes.remove_prefix(part);
    }
  }

  // Writes out the buffered bytes. Output that cannot be written ends the process: going on
  // would wait for input that nobody sees asked for, and end as if the report had been given.
  void Drain() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = write(fd_, bytes_ + done, used_ - done);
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
  Unencodable unencodable_;  // never fails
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

