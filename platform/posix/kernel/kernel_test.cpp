// The kernel family's small services: the host's errors as text, and text conversion.
#include "platform/kernel.h"
#include "platform/unique_allocation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostErrorText, NamesTheHostsErrorBehindACode) {
  const struct {
    HRESULT code;
    const wchar_t* name;  // null: no host error behind it
    const wchar_t* message;
  } cases[] = {
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"ENOENT", L"No such file or directory"},
      {E_ACCESSDENIED, L"EACCES", L"Permission denied"},
      {HRESULT_FROM_WIN32(ERROR_DIRECTORY), L"ENOTDIR", L"Not a directory"},
      {E_INVALIDARG, L"EINVAL", L"Invalid argument"},
      {E_FAIL, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    PWSTR name = reinterpret_cast<PWSTR>(1), message = reinterpret_cast<PWSTR>(1);
    EXPECT_EQ(GetHostErrorText(c.code, &name, &message), c.name ? TRUE : FALSE);
    const LocalAllocation<> ownedName(name), ownedMessage(message);
    EXPECT_EQ(name ? std::wstring(name) : L"(null)", c.name ? c.name : L"(null)");
    EXPECT_EQ(message ? std::wstring(message) : L"(null)", c.message ? c.message : L"(null)");
  }
}

TEST(TextConversion, UnitsCarryingHostBytesGoBackAsThoseBytesOrFailWhenAskedTo) {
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
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  wchar_t back[64];
  const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, n, back, 64);
  EXPECT_EQ(std::wstring(back, units), text);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, n, back, 64), 0);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, text.data(), length, bytes, sizeof bytes, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
