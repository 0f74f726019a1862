// The kernel family's small services: the host's errors in result codes, and text conversion.
#include "platform/kernel.h"
#include "platform/unique_allocation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Each case checks HostErrorFromHresult, and the way back through HresultFromHostError when a host
// error stands behind the code; E_FAIL carries none and maps to 0.
TEST(HostError, TravelsThereAndBackInTheResultCodes) {
  const struct {
    HRESULT code;
    int error;  // 0: no host error behind it
  } cases[] = {
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ENOENT},
      {E_ACCESSDENIED, EACCES},
      {HRESULT_FROM_WIN32(ERROR_DIRECTORY), ENOTDIR},
      {E_INVALIDARG, EINVAL},
      {E_FAIL, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostErrorFromHresult(c.code), c.error) << std::hex << c.code;
    if (c.error != 0) {
      EXPECT_EQ(HresultFromHostError(c.error), c.code) << c.error;
    }
  }
  EXPECT_EQ(HostErrorFromHresult(HresultFromHostError(EXDEV)), EXDEV);  // one without a row of its own
}

TEST(TextConversion, UnitsCarryingHostBytesGoBackAsThoseBytesOrFailWhenAskedTo) {
  // Mixes ASCII, the unit U+DCFF standing for host byte 0xFF, and テ, which UTF-8 writes as E3 83
  // 86.
  const std::wstring text = L"/t/bad\xDCFF-テ";
  char bytes[64];
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes, sizeof bytes, nullptr, nullptr);
  EXPECT_EQ(std::string(bytes, n), "/t/bad\xFF-\xE3\x83\x86");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr), n);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, bytes, sizeof bytes, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // The result needs 11 bytes, so a 3-byte buffer fails.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  wchar_t back[64];
  const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, n, back, 64);
  EXPECT_EQ(std::wstring(back, units), text);
  // The 0xFF byte decodes back to U+DCFF, which MB_ERR_INVALID_CHARS refuses.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, n, back, 64), 0);
  // Any code page other than UTF-8 is a parameter error.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text.data(), length, bytes, sizeof bytes, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
