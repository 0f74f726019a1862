#include "script/named_file.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include <boost/format.hpp>

#include "platform/crt.h"
#include "platform/kernel.h"
#include "words/report_words.h"

namespace {

std::wstring ErrorText(int error) {
  wchar_t text[128];
  _wcserror_s(text, sizeof text / sizeof text[0], error);
  return text;
}

// A file opened ahead of its reading: the stream, or the error of its open.
struct OpenedNow {
  std::FILE* file = nullptr;
  errno_t error = 0;
};

// Files opened ahead, by name, until they are read.
std::map<std::wstring, OpenedNow>& FilesOpenedNow() {
  static std::map<std::wstring, OpenedNow> files;
  return files;
}

}  // namespace

void OpenNamedFileNow(const std::wstring& name) {
  if (name == L"-" || FilesOpenedNow().count(name) != 0) return;
  OpenedNow opened;
  opened.error = _wfopen_s(&opened.file, name.c_str(), L"rb");
  FilesOpenedNow().emplace(name, opened);
}

namespace {

// Opens `name` (not "-") for reading, or takes it as it was opened ahead: the stream, or null
// with the error of its open in `*problem`.
std::FILE* OpenNamed(const std::wstring& name, std::wstring* problem) {
  std::FILE* file = nullptr;
  errno_t error = 0;
  if (const auto now = FilesOpenedNow().find(name); now != FilesOpenedNow().end()) {
    file = now->second.file;
    error = now->second.error;
    FilesOpenedNow().erase(now);
  } else {
    error = _wfopen_s(&file, name.c_str(), L"rb");
  }
  if (error == 0) return file;
  *problem = ErrorText(error);
  return nullptr;
}

}  // namespace

bool ReadNamedFile(const std::wstring& name, std::size_t largest, std::wstring* text, std::wstring* problem) {
  std::FILE* file = stdin;
  if (name != L"-") {
    file = OpenNamed(name, problem);
    if (!file) return false;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(file == stdin ? nullptr : file, std::fclose);
  std::string bytes;
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    bytes.append(block, got);
    if (bytes.size() > largest) {
      *problem = (boost::wformat(TooLargeFormat) % (largest >> 20)).str();
      return false;
    }
    if (got < sizeof block) break;
  }
  if (std::ferror(file)) {
    *problem = ErrorText(errno);
    return false;
  }
  if (bytes.empty()) {
    text->clear();
    return true;
  }
  const int length = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
  text->assign(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text->data(), units);
  return true;
}

NamedFileReader::~NamedFileReader() {
  if (owned_) std::fclose(file_);
}

bool NamedFileReader::Open(const std::wstring& name, std::wstring* problem) {
  if (name == L"-") {
    file_ = stdin;
    return true;
  }
  file_ = OpenNamed(name, problem);
  if (!file_) return false;
  owned_ = true;
  return true;
}

bool NamedFileReader::Fill() {
  if (!file_ || error_ != 0) return false;
  char block[65536];
  const std::size_t got = std::fread(block, 1, sizeof block, file_);
  if (got == 0 && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  pending_.assign(block, got);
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
      *problem = (boost::wformat(TooLargeFormat) % (largest >> 20)).str();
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
  *problem = ErrorText(error_);
  return true;
}
