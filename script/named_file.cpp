#include "script/named_file.h"

#include <map>

#include <boost/format.hpp>

#include "words/report_words.h"

namespace {

constexpr int kStandardInput = 0;

// A file opened ahead of its reading: its descriptor, or the error of its open.
struct OpenedNow {
  int fd = -1;
  int error = 0;
};

// Files opened ahead, by name, each until it is read: a name given for two uses is opened once
// for each, and its reads take those opens in turn.
std::multimap<std::string, OpenedNow>& FilesOpenedNow() {
  static std::multimap<std::string, OpenedNow> files;
  return files;
}

// Opens `name` for reading, never inherited by a child.
OpenedNow OpenForReading(engine::HostCalls& calls, const std::string& name) {
  const int fd = calls.OpenAt(AT_FDCWD, name.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? OpenedNow{-1, -fd} : OpenedNow{fd, 0};
}

}  // namespace

void OpenNamedFileNow(engine::HostCalls& calls, const std::string& name) {
  if (name == "-") return;
  FilesOpenedNow().emplace(name, OpenForReading(calls, name));
}

namespace {

// Opens `name` ("-": standard input) for reading, or takes it as it was opened ahead: the
// descriptor, or -1 with the error of its open in `*problem`.
int OpenNamed(engine::HostCalls& calls, const std::string& name, std::wstring* problem) {
  if (name == "-") return kStandardInput;
  OpenedNow opened;
  if (const auto now = FilesOpenedNow().lower_bound(name); now != FilesOpenedNow().end() && now->first == name) {
    opened = now->second;
    FilesOpenedNow().erase(now);
  } else {
    opened = OpenForReading(calls, name);
  }
  if (opened.error == 0) return opened.fd;
  *problem = ErrorMessageText(opened.error);
  return -1;
}

std::wstring TooLarge(std::size_t largest) { return (boost::wformat(TooLargeFormat) % (largest >> 20)).str(); }

// Reads what is left of `fd` into `*bytes`, to its end; false with why in `*problem`.
bool ReadToEnd(engine::HostCalls& calls, int fd, std::size_t largest, std::string* bytes, std::wstring* problem) {
  char block[65536];
  for (;;) {
    const long got = calls.Read(fd, block, sizeof block);
    if (got < 0) {
      *problem = ErrorMessageText(static_cast<int>(-got));
      return false;
    }
    bytes->append(block, static_cast<std::size_t>(got));
    if (bytes->size() > largest) {
      *problem = TooLarge(largest);
      return false;
    }
    if (got == 0) return true;
  }
}

}  // namespace

bool ReadNamedFile(engine::HostCalls& calls, const std::string& name, std::size_t largest, std::string* bytes,
                   std::wstring* problem) {
  const int fd = OpenNamed(calls, name, problem);
  if (fd < 0) return false;
  bytes->clear();
  const bool read = ReadToEnd(calls, fd, largest, bytes, problem);
  if (fd != kStandardInput) calls.Close(fd);
  return read;
}

NamedFileReader::~NamedFileReader() {
  if (owned_) calls_->Close(fd_);
}

bool NamedFileReader::Open(engine::HostCalls& calls, const std::string& name, std::wstring* problem) {
  calls_ = &calls;
  fd_ = OpenNamed(calls, name, problem);
  if (fd_ < 0) return false;
  owned_ = fd_ != kStandardInput;
  return true;
}

bool NamedFileReader::Fill() {
  if (fd_ < 0 || error_ != 0) return false;
  char block[65536];
  const long got = calls_->Read(fd_, block, sizeof block);
  if (got < 0) error_ = static_cast<int>(-got);
  pending_.assign(block, got > 0 ? static_cast<std::size_t>(got) : 0);
  next_ = 0;
  return got > 0;
}

bool NamedFileReader::ReadLine(std::string* line, std::size_t largest, std::wstring* problem) {
  line->clear();
  bool any = false;
  for (;;) {
    if (next_ == pending_.size() && !Fill()) {
      if (Failed(problem)) return false;
      return any;
    }
    any = true;
    const std::size_t end = pending_.find('\n', next_);
    const std::size_t stop = end == std::string::npos ? pending_.size() : end;
    line->append(pending_, next_, stop - next_);
    next_ = end == std::string::npos ? stop : end + 1;
    if (line->size() > largest) {
      *problem = TooLarge(largest);
      return false;
    }
    if (end != std::string::npos) return true;
  }
}

void NamedFileReader::PutBack(const std::string& bytes) {
  pending_ = bytes + pending_.substr(next_);
  next_ = 0;
}

bool NamedFileReader::Failed(std::wstring* problem) const {
  if (error_ == 0) return false;
  *problem = ErrorMessageText(error_);
  return true;
}
