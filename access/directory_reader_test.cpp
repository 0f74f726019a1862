#include "access/directory_reader.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_host_calls.h"

namespace {

using engine::DirectoryEntries;
using engine::EntryNames;

// The real kernel's answer to reading `folder` (a path, or "." of an open folder).
int ScanDirectory(const std::string& folder, DirectoryEntries* entries) {
  return engine::ReadDirectoryAt(engine::RealHostCalls(), AT_FDCWD, folder.c_str(), entries);
}
int ScanDirectory(int folder, DirectoryEntries* entries) {
  return engine::ReadDirectoryAt(engine::RealHostCalls(), folder, ".", entries);
}

std::vector<std::string> Names(const EntryNames& names) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i]);
  return out;
}

// The subfolders (`folders`) or the files of one scan of `folder`.
std::vector<std::string> Scan(const std::string& folder, bool folders, int* result = nullptr) {
  DirectoryEntries entries;
  const int error = ScanDirectory(folder, &entries);
  if (result) *result = error;
  return Names(folders ? entries.subfolders : entries.files);
}

TEST(DirectoryReader, SortsEachKindByNameBytesAndKeepsDotEntries) {
  ScratchDir dir;
  dir.MakeDir("b-dir");
  dir.MakeDir(".hidden-dir");
  dir.MakeDir("A-dir");
  dir.MakeFile("z");
  dir.MakeFile("\xC3\xA9");  // é sorts after every ASCII name
  dir.MakeFile(".profile");
  dir.MakeFile("B");
  EXPECT_EQ(Scan(dir.path(), true), (std::vector<std::string>{".hidden-dir", "A-dir", "b-dir"}));
  EXPECT_EQ(Scan(dir.path(), false), (std::vector<std::string>{".profile", "B", "z", "\xC3\xA9"}));
}

TEST(DirectoryReader, ClassifiesSpecialEntriesWithoutOpeningThem) {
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
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  EXPECT_EQ(Scan(dir.path(), true), (std::vector<std::string>{"dir-link", "real-dir"}));
  EXPECT_EQ(Scan(dir.path(), false),
            (std::vector<std::string>{"broken-link", "fifo", "fifo-link", "loop", "socket"}));
  close(sock);
}

// Names added so that a short one ends exactly where a 64 KiB chunk of names ends: a name of 254
// bytes, names as long that share only 250 of its bytes, one of 244 bytes, and last one of 10
// bytes, shorter than the part all the names before it share, whose zero byte is the chunk's
// last. Working out the shared part must read no name past its zero byte, or it reads past the
// chunk. Returns the names in the order to add them and in sorted order.
std::pair<std::vector<std::string>, std::vector<std::string>> ShortNameEndingAChunk() {
  std::vector<std::string> added = {std::string(254, 'a')};
  for (int i = 0; i < 255; ++i) added.push_back(std::string(250, 'a') + std::to_string(1000 + i));
  added.push_back(std::string(244, 'a'));
  added.push_back(std::string(10, 'a'));
  std::size_t bytes = 0;
  for (const std::string& name : added) bytes += name.size() + 1;
  EXPECT_EQ(bytes, std::size_t{1} << 16);  // the last name's zero byte is the chunk's last byte
  std::vector<std::string> sorted = {std::string(10, 'a'), std::string(244, 'a')};
  for (int i = 0; i < 255; ++i) sorted.push_back(std::string(250, 'a') + std::to_string(1000 + i));
  sorted.push_back(std::string(254, 'a'));
  return {added, sorted};
}

// The sort settles most comparisons on an 8-byte prefix; names that share it, end inside it, or
// differ only past it must still come out in byte order, whatever order they were added in.
TEST(EntryNames, SortByTheBytesOfTheWholeName) {
  const std::vector<std::string> sorted = {
      "",          "a",         "ab",         "abcdefg",    "abcdefgh",   "abcdefgh\x01", "abcdefghA",
      "abcdefghB", "abcdefghi", "abcdefgz",   "b",          std::string(255, 'x'), std::string(254, 'x') + "y",
      "\x7F",      "\xC3\xA9",  "\xE3\x83\x86", "\xFF"};
  std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
  std::vector<std::string> rotated = sorted;
  std::rotate(rotated.begin(), rotated.begin() + 7, rotated.end());
  const auto [chunk_end_added, chunk_end_sorted] = ShortNameEndingAChunk();
  const struct {
    const char* what;
    const std::vector<std::string>& added;
    const std::vector<std::string>& sorted;
  } cases[] = {
      {"sorted", sorted, sorted},
      {"reversed", reversed, sorted},
      {"rotated", rotated, sorted},
      {"a short name ending a chunk", chunk_end_added, chunk_end_sorted},
  };
  for (const auto& c : cases) {
    EntryNames names;
    for (const std::string& name : c.added) names.Add(name.data(), name.size());
    names.Sort();
    EXPECT_EQ(Names(names), c.sorted) << c.what;
  }
}

// Keys skip the bytes every name shares; names that share a long prefix, or that end exactly
// where the shared part ends, must still come out in byte order. Checked against std::sort on
// many random sets of names drawn from a few bytes, each set with a common prefix of its own;
// every tenth set is large, so that every byte of the keys varies and many keys tie.
TEST(EntryNames, SortNamesSharingAPrefixOfAnyLength) {
  std::mt19937 random(12345);
  for (int set = 0; set < 200; ++set) {
    const std::string common(random() % 40, static_cast<char>("a\xE3\x80"[random() % 3]));
    std::set<std::string> unique;
    const int count = set % 10 == 0 ? 3000 : 1 + static_cast<int>(random() % 60);
    while (static_cast<int>(unique.size()) < count) {
      std::string name = common;
      for (std::size_t n = random() % 14; n > 0; --n) name.push_back("ab\x01\xFF"[random() % 4]);
      if (!name.empty()) unique.insert(name);
    }
    std::vector<std::string> input(unique.begin(), unique.end());
    std::shuffle(input.begin(), input.end(), random);
    EntryNames names;
    for (const std::string& name : input) names.Add(name.data(), name.size());
    names.Sort();
    EXPECT_EQ(Names(names), std::vector<std::string>(unique.begin(), unique.end())) << "set " << set;
  }
}

TEST(EntryNames, HoldMoreNamesThanOneChunkWithoutMovingThem) {
  EntryNames names;
  const std::string filler(240, 'n');
  std::string_view first;
  for (int i = 999; i >= 0; --i) {  // about four chunks
    const std::string name = std::to_string(1000000 + i) + filler;
    names.Add(name.data(), name.size());
    if (i == 999) first = names[0];  // must stay valid while the names grow
  }
  EXPECT_EQ(first, "1000999" + filler);
  names.Sort();
  ASSERT_EQ(names.size(), 1000u);
  EXPECT_EQ(names[0], "1000000" + filler);
  EXPECT_EQ(names[999], "1000999" + filler);
}

// Scans of one held folder that run at once, each starting while the other is part-way through
// the folder, must each read every entry exactly once: each has a read position of its own. The
// folder takes many reads of the directory to list, and the two threads scan it again and again,
// so their reads interleave.
TEST(DirectoryReader, InterleavedScansOfOneHeldFolderEachReadEveryEntry) {
  ScratchDir dir;
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) expected.push_back(std::to_string(10000 + i) + std::string(200, 'n'));
  for (const std::string& name : expected) dir.MakeFile(name);
  const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  std::latch start(2);
  const auto scan_again_and_again = [&](int* wrong) {
    start.arrive_and_wait();
    for (int round = 0; round < 40; ++round) {
      DirectoryEntries entries;
      if (ScanDirectory(held, &entries) != 0 || Names(entries.files) != expected) ++*wrong;
    }
  };
  int wrong_first = 0, wrong_second = 0;
  std::thread first(scan_again_and_again, &wrong_first);
  scan_again_and_again(&wrong_second);
  first.join();
  EXPECT_EQ(wrong_first, 0);
  EXPECT_EQ(wrong_second, 0);
  close(held);
}

TEST(DirectoryReader, FailsWithTheReasonWhenTheFolderCannotBeRead) {
  ScratchDir dir;
  dir.MakeFile("file");
  int error = 0;
  EXPECT_TRUE(Scan(dir / "missing", true, &error).empty());
  EXPECT_EQ(error, ENOENT);
  Scan(dir / "file", false, &error);
  EXPECT_EQ(error, ENOTDIR);
}

// The reader's rules on the fake: an entry whose type the file system does not give, and a link,
// are classified by fstatat, which follows links without opening anything; a folder removed since
// it was opened, or one whose entries cannot be read, fails with the errno that says so.
TEST(DirectoryReader, ClassifiesByTypeAndSaysWhyAFolderCannotBeRead) {
  using Object = ScriptedHostCalls::Object;
  const auto folder_with = [](ScriptedHostCalls& host, nlink_t links) {
    Object folder;
    folder.links = links;
    folder.entries = {{"dir", 4}, {"file", 8}, {"link-to-dir", 10}, {"broken", 10}, {"unknown-dir", 0}, {"fifo", 1}};
    host.Put("/s", folder);
    host.Put("/s/link-to-dir", Object());
    host.Put("/s/unknown-dir", Object());
  };
  ScriptedHostCalls host;
  folder_with(host, 2);
  DirectoryEntries entries;
  ASSERT_EQ(engine::ReadDirectoryAt(host, AT_FDCWD, "/s", &entries), 0);
  EXPECT_EQ(Names(entries.subfolders), (std::vector<std::string>{"dir", "link-to-dir", "unknown-dir"}));
  EXPECT_EQ(Names(entries.files), (std::vector<std::string>{"broken", "fifo", "file"}));
  EXPECT_FALSE(host.Asked("fstatat /s/fifo"));
  EXPECT_FALSE(host.Asked("openat /s/fifo"));
  EXPECT_EQ(host.OpenNow(), 0u);

  const struct {
    const char* what;
    nlink_t links;
    const char* failing;
    int error;
  } failures[] = {
      {"removed since it was opened", 0, nullptr, ENOENT},
      {"its entries cannot be read", 2, "getdents64 /s", EIO},
      {"it cannot be opened", 2, "openat /s RDONLY DIR", EACCES},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.what);
    ScriptedHostCalls failing;
    folder_with(failing, c.links);
    if (c.failing) failing.Fail(c.failing, c.error);
    DirectoryEntries none;
    EXPECT_EQ(engine::ReadDirectoryAt(failing, AT_FDCWD, "/s", &none), c.error);
    EXPECT_EQ(failing.OpenNow(), 0u);
  }
}

}  // namespace
