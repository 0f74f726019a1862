// The C runtime's standard streams on this host.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <iostream>
#include <locale>
#include <new>
#include <streambuf>

#include "platform/crt.h"

namespace {

// Standard wide output in text mode: wide characters become the current locale's multibyte
// sequences in a buffer of its own, written to the descriptor in one piece at each flush (or when
// full). The C library's own wide streams write a line in many small pieces; this keeps to one
// write per line, as line-oriented readers of a pipe expect.
class TextModeOutput final : public std::wstreambuf {
 public:
  // Conversion follows the C library's locale, so the buffer keeps no C++ locale of its own
  // (which would otherwise pin whatever locale is global now for the rest of the process).
  explicit TextModeOutput(int fd) : fd_(fd) { pubimbue(std::locale::classic()); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    const wchar_t unit = traits_type::to_char_type(c);
    return xsputn(&unit, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const wchar_t* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) {
      if (used_ + MB_LEN_MAX > sizeof bytes_ && !Drain()) return i;
      const wchar_t unit = text[i];
      if (unit >= 0 && unit < 0x80) {
        bytes_[used_++] = static_cast<char>(unit);
        continue;
      }
      std::mbstate_t state{};
      const std::size_t n = std::wcrtomb(bytes_ + used_, unit, &state);
      if (n == static_cast<std::size_t>(-1)) {
        bytes_[used_++] = '?';
      } else {
        used_ += n;
      }
    }
    return count;
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes out the buffered bytes; false when the descriptor refuses them.
  bool Drain() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = write(fd_, bytes_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        used_ = 0;  // what cannot be written is dropped; the stream reports the failure
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
    return true;
  }

  int fd_;
  std::size_t used_ = 0;
  char bytes_[1 << 16];
};

// Lives for the whole process, also while the standard streams are flushed at exit.
alignas(TextModeOutput) unsigned char output_storage[sizeof(TextModeOutput)];
bool stdout_in_text_mode = false;

}  // namespace

int _setmode(int fd, int mode) {
  if (fd != STDOUT_FILENO || mode != _O_TEXT) {
    errno = EINVAL;
    return -1;
  }
  if (!stdout_in_text_mode) {
    std::wcout.flush();
    std::wcout.rdbuf(new (output_storage) TextModeOutput(fd));
    stdout_in_text_mode = true;
  }
  return _O_TEXT;
}

int _fileno(std::FILE* stream) { return fileno(stream); }
int _isatty(int fd) { return isatty(fd); }
