/*
 * Reads a whole named file, or standard input, into wide text no larger than a given byte count.
 * Files opened early are kept in a process-wide map until their one read. OpenNamedFileNow records
 * either the stream or the open's error under the name. ReadNamedFile takes and erases that entry,
 * or opens the file itself when there is none, so an early open is read exactly once. The bytes
 * are read in 64 KiB blocks, checked against the limit after each block, then converted with
 * MultiByteToWideChar as UTF-8.
 */
#include "report/named_file.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include <boost/format.hpp>

#include "platform/crt.h"
#include "platform/kernel.h"
#include "report/report_words.h"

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
  // "-" is never opened early, and a name already recorded keeps its first stream or error, so a
  // repeated call neither replaces nor leaks it.
  if (name == L"-" || FilesOpenedNow().count(name) != 0) return;
  OpenedNow opened;
  // A failed open is still recorded, so its error is reported by the later read.
  opened.error = _wfopen_s(&opened.file, name.c_str(), L"rb");
  FilesOpenedNow().emplace(name, opened);
}

bool ReadNamedFile(const std::wstring& name, std::size_t largest, std::wstring* text, std::wstring* problem) {
  std::FILE* file = stdin;
  if (name != L"-") {
    errno_t error = 0;
    if (const auto now = FilesOpenedNow().find(name); now != FilesOpenedNow().end()) {
      file = now->second.file;
      error = now->second.error;
      // Erasing takes the entry once, so a second read of the same name opens the file anew.
      FilesOpenedNow().erase(now);
    } else {
      error = _wfopen_s(&file, name.c_str(), L"rb");
    }
    if (error != 0) {
      *problem = ErrorText(error);
      return false;
    }
  }
  // Standard input gets a null pointer, so it is never closed, while every opened stream is closed
  // on each return below.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(file == stdin ? nullptr : file, std::fclose);
  std::string bytes;
  char block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    bytes.append(block, got);
    // The limit is checked after each block, so at most one block past `largest` is held. The
    // message gives the limit in MiB, e.g. 16 << 20 gives 16.
    if (bytes.size() > largest) {
      *problem = (boost::wformat(TooLargeFormat) % (largest >> 20)).str();
      return false;
    }
    // A short block means end of file or an error, and ferror below tells the two apart.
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
  // The size here is at most `largest`, and both limits in the header fit in an int.
  const int length = static_cast<int>(bytes.size());
  // The first call only measures the units needed, and the second fills them.
  const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
  text->assign(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text->data(), units);
  return true;
}
