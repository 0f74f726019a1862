/*
 * Checks that file-system errno values become the expected result codes, and that every errno from
 * 1 to 199 comes back from its code. Also checks that a shortage of the process, whether met on
 * the calling thread or thrown on the worker, ends the process with a single line of output
 * instead of being reported as a code.
 */
#include "platform/posix/common/errno_table.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/common/worker.h"

namespace {

using platform_posix::FileSystemAnswer;

TEST(FileSystemAnswer, TheFileSystemsAnswersBecomeResultCodes) {
  const std::pair<int, HRESULT> cases[] = {
      {ENOENT, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {EACCES, E_ACCESSDENIED},
      {EPERM, HRESULT_FROM_WIN32(ERROR_PRIVILEGE_NOT_HELD)},
      {ENOTDIR, HRESULT_FROM_WIN32(ERROR_DIRECTORY)},
      {ELOOP, HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME)},
      {ENAMETOOLONG, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
      {EIO, HRESULT_FROM_WIN32(ERROR_IO_DEVICE)},
  };
  for (const auto& [error, result] : cases) EXPECT_EQ(FileSystemAnswer(error, "opening"), result) << error;
}

TEST(ErrnoTable, EveryErrnoComesBackFromItsCode) {
  // This range covers the table's rows as well as the fallback codes carrying a raw errno. ENOENT
  // comes back because its first row is the one HresultFromErrno picks.
  for (int error = 1; error < 200; ++error) {
    EXPECT_EQ(platform_posix::ErrnoFromHresult(platform_posix::HresultFromErrno(error)), error) << error;
  }
  // Codes without their own row, here PATH_NOT_FOUND, still name ENOENT because of the table's
  // extra rows.
  EXPECT_EQ(platform_posix::ErrnoFromHresult(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)), ENOENT);
  EXPECT_EQ(platform_posix::ErrnoFromHresult(E_FAIL), 0);
  EXPECT_EQ(platform_posix::ErrnoFromHresult(S_OK), 0);
}

// A shortage of the process is no answer about a file: reporting it as one would show a
// reachable folder as unreachable.
TEST(FileSystemAnswerDeathTest, AShortageOfTheProcessEndsItWithOneLine) {
  // The pattern is anchored at both ends, so any second line of output fails the test.
  EXPECT_EXIT(FileSystemAnswer(EMFILE, "cannot open a folder"), testing::ExitedWithCode(1),
              "^[^\n]*: cannot open a folder: Too many open files\n$");
  EXPECT_EXIT(FileSystemAnswer(ENFILE, "x"), testing::ExitedWithCode(1), "x: Too many open files in system");
  EXPECT_EXIT(FileSystemAnswer(ENOMEM, "x"), testing::ExitedWithCode(1), "x: Cannot allocate memory");
  EXPECT_EXIT(FileSystemAnswer(EAGAIN, "x"), testing::ExitedWithCode(1), "x: Resource temporarily unavailable");
}

TEST(WorkerDeathTest, MemoryExhaustedOnTheWorkerEndsTheProcessWithOneLine) {
  EXPECT_EXIT(
      {
        platform_posix::PostToWorker([] { throw std::bad_alloc(); });
        platform_posix::StopWorker();
      },
      testing::ExitedWithCode(1), "^[^\n]*: out of memory\n$");
}

}  // namespace
