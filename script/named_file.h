// Reading a file named on the command line: an expectations file, a list of paths, a baseline.
#pragma once

#include <cstddef>
#include <string>

#include "access/host_calls.h"

/// The most an expectations file needs to hold.
inline constexpr std::size_t kLargestExpectationsFile = std::size_t{16} << 20;
/// The most a list of paths (--files0-from) may hold.
inline constexpr std::size_t kLargestPathList = std::size_t{1} << 30;
/// The longest line of a baseline's JSON Lines (--compare), refused past it before it is held
/// whole: an entry's line holds one path and a link's target, each at most six bytes a byte
/// when escaped ("\u001f"; a byte that is not UTF-8 is a number in an array), so 16 MiB holds a
/// path over 2 MiB long; a "begin" line records every path given: some hundreds of thousands.
inline constexpr std::size_t kLargestBaselineLine = std::size_t{16} << 20;

// Every file is opened and read through the engine's calls (`calls`: the kernel's own, whatever
// a run probes through, since these files are its input), its name host bytes.

/// Opens the file `name` now (not "-"), so that ReadNamedFile reads it later whatever this
/// process may open by then: it is about to become another account. An error is kept for
/// ReadNamedFile to give. Called once for each use of the file: a name an option gives twice
/// (`--expect F --expect F`, `--expect F --files0-from=F`) is opened twice, once for each read.
void OpenNamedFileNow(engine::HostCalls& calls, const std::string& name);

/// Reads the whole file `name` ("-": standard input) into `*bytes`. Returns false with why in
/// `*problem`, in English, when it cannot be read whole: the host's description of the error, or
/// that it is larger than `largest` bytes. A file opened by OpenNamedFileNow is read from what
/// was opened then (or its error given), once.
bool ReadNamedFile(engine::HostCalls& calls, const std::string& name, std::size_t largest, std::string* bytes,
                   std::wstring* problem);

/// A file named on the command line ("-": standard input) read as it comes, a byte or a line at a
/// time, through a buffer of its own: memory grows with the longest line asked for, never with
/// the file. Not copyable; closes the file (never standard input) when destroyed.
class NamedFileReader {
 public:
  NamedFileReader() = default;
  ~NamedFileReader();
  NamedFileReader(const NamedFileReader&) = delete;
  NamedFileReader& operator=(const NamedFileReader&) = delete;

  /// Opens `name` ("-": standard input), or takes it as OpenNamedFileNow opened it; false with
  /// why in `*problem`, in English. `calls` must outlive this.
  bool Open(engine::HostCalls& calls, const std::string& name, std::wstring* problem);

  /// The next byte (0 to 255) without taking it, or -1 at the end of the file or when it cannot
  /// be read (Failed says which).
  int Peek() {
    if (next_ == pending_.size() && !Fill()) return -1;
    return static_cast<unsigned char>(pending_[next_]);
  }
  /// Takes the next byte; Peek first says whether there is one.
  void Skip() { ++next_; }

  /// Reads the next line into `*line`, without its line feed (the last one may end with the
  /// file). False at the end of the file, or with why in `*problem` when the file cannot be read
  /// or the line is longer than `largest` bytes.
  bool ReadLine(std::string* line, std::size_t largest, std::wstring* problem);

  /// Puts `bytes` before what is left of the file, to be read again.
  void PutBack(const std::string& bytes);

  /// Whether reading failed, with why in `*problem` when it did.
  bool Failed(std::wstring* problem) const;

 private:
  bool Fill();

  engine::HostCalls* calls_ = nullptr;
  int fd_ = -1;
  bool owned_ = false;
  int error_ = 0;         // the errno of a read that failed
  std::string pending_;   // bytes read and not yet taken, from next_ on
  std::size_t next_ = 0;
};
