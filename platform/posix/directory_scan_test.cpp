/*
 * Checks ScanDirectory through its path overload. Each kind comes back sorted by raw name bytes,
 * with dot-prefixed names kept. Special entries are classified without being opened, following
 * links only to decide whether they are folders. A path that cannot be read as a folder fails with
 * the mapped HRESULT. Each test builds its entries in a ScratchDir and compares the name lists
 * that Scan copies out.
 */
#include "platform/posix/directory_scan.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/doubles/scratch_dir.h"

namespace {

using platform_posix::EntryNames;
using platform_posix::ScanDirectory;

// Copies every name into owned strings, because operator[] gives views into the local EntryNames
// that dies on return; `folders` picks kSubfolders over kFiles, and the HRESULT is written only
// when `result` is given.
std::vector<std::string> Scan(const std::string& folder, bool folders, HRESULT* result = nullptr) {
  EntryNames names;
  const HRESULT hr = ScanDirectory(folder, folders ? platform_posix::EntryKind::kSubfolders : platform_posix::EntryKind::kFiles, &names);
  if (result) *result = hr;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i]);
  return out;
}

TEST(DirectoryScan, SortsEachKindByNameBytesAndKeepsDotEntries) {
  ScratchDir dir;
  dir.MakeDir("b-dir");
  dir.MakeDir(".hidden-dir");
  dir.MakeDir("A-dir");
  dir.MakeFile("z");
  dir.MakeFile("\xC3\xA9");  // é sorts after every ASCII name
  dir.MakeFile(".profile");
  dir.MakeFile("B");
  // Byte order puts '.' before uppercase before lowercase, so "A-dir" precedes "b-dir" and "B"
  // precedes "z".
  EXPECT_EQ(Scan(dir.path(), true), (std::vector<std::string>{".hidden-dir", "A-dir", "b-dir"}));
  EXPECT_EQ(Scan(dir.path(), false), (std::vector<std::string>{".profile", "B", "z", "\xC3\xA9"}));
}

TEST(DirectoryScan, ClassifiesSpecialEntriesWithoutOpeningThem) {
  ScratchDir dir;
  dir.MakeDir("real-dir");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);  // opening it would block
  ASSERT_EQ(symlink("/nonexistent/target", (dir / "broken-link").c_str()), 0);
  ASSERT_EQ(symlink("real-dir", (dir / "dir-link").c_str()), 0);
  ASSERT_EQ(symlink("fifo", (dir / "fifo-link").c_str()), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir / "socket";
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding creates the socket's entry in the folder; the length check keeps room for the
  // terminator that the zeroed address supplies, since copy adds none.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  // Only links ending at a directory count as subfolders; the broken link, the self-link and the
  // link to the FIFO land among the files.
  EXPECT_EQ(Scan(dir.path(), true), (std::vector<std::string>{"dir-link", "real-dir"}));
  EXPECT_EQ(Scan(dir.path(), false),
            (std::vector<std::string>{"broken-link", "fifo", "fifo-link", "loop", "socket"}));
  close(sock);
}

TEST(DirectoryScan, FailsWithTheReasonWhenTheFolderCannotBeRead) {
  ScratchDir dir;
  dir.MakeFile("file");
  HRESULT hr = S_OK;
  // A missing folder yields no names and ENOENT's HRESULT, a regular file yields ENOTDIR's.
  EXPECT_TRUE(Scan(dir / "missing", true, &hr).empty());
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  Scan(dir / "file", false, &hr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_DIRECTORY));
}

}  // namespace
