#include "report/json_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The bytes written, as text: every document is UTF-8.
std::wstring AsValue(std::wstring_view text) {
  std::string out;
  JsonStream json(out);
  json.Text(text);
  return TextOfHostBytes(out);
}

TEST(JsonStream, TextIsAStringWithWhatCouldSteerATerminalEscaped) {
  const struct {
    std::wstring text;
    std::wstring json;
  } cases[] = {
      {L"/tmp/テンプ/%1%(x)", L"\"/tmp/テンプ/%1%(x)\""},
      {L"", L"\"\""},
      {L"say \"hi\" C:\\x", L"\"say \\\"hi\\\" C:\\\\x\""},
      {L"a\nb\tc\rd\be\ff", L"\"a\\nb\\tc\\rd\\be\\ff\""},
      {std::wstring(L"nul\0one\x01 esc\x1b", 13), L"\"nul\\u0000one\\u0001 esc\\u001b\""},
      {L"del\x7f c1\x80\x9b\x9f", L"\"del\\u007f c1\\u0080\\u009b\\u009f\""},
      {L"invoice\x202E" L"fdp.exe", L"\"invoice\\u202efdp.exe\""},   // right-to-left override
      {L"\x202A\x202D\x2066\x2069", L"\"\\u202a\\u202d\\u2066\\u2069\""},  // embeddings, isolates
      {L"line\x2028para\x2029", L"\"line\\u2028para\\u2029\""},
      {L"\xA0\x202F\x2065\x206A\x2027", L"\"\xA0\x202F\x2065\x206A\x2027\""},  // neighbours stay
      {L"\x061C\x200E\x200F", L"\"\\u061c\\u200e\\u200f\""},                 // the bidirectional marks
      {L"\x061B\x061D\x200D\x2010", L"\"\x061B\x061D\x200D\x2010\""},        // and their neighbours
      {L"\U0001F3B5", L"\"\U0001F3B5\""},
      {L"\x1f\x20~\x7e", L"\"\\u001f ~~\""},        // the last control character and the first that is not
      {L"\U0010FFFF", L"\"\U0010FFFF\""},              // the last code point is text
  };
  for (const auto& c : cases) EXPECT_EQ(AsValue(c.text), c.json) << c.json;
}

TEST(JsonStream, HostBytesAreAStringWhenUtf8ElseTheArrayOfTheBytes) {
  const struct {
    std::string bytes;
    std::wstring json;
  } cases[] = {
      {"/t/\xE3\x83\x86\x1f", L"\"/t/\x30C6\\u001f\""},
      {"", L"\"\""},
      {"/t/bad\xFF", L"[47, 116, 47, 98, 97, 100, 255]"},
      {"\xED\xA0\x80", L"[237, 160, 128]"},  // an encoded surrogate is no UTF-8
  };
  for (const auto& c : cases) {
    std::string out;
    JsonStream json(out);
    json.HostText(c.bytes);
    EXPECT_EQ(TextOfHostBytes(out), c.json) << c.bytes;
  }
}

TEST(JsonStream, TextThatIsNotUtf8IsTheArrayOfItsBytes) {
  EXPECT_EQ(AsValue(L"/t/bad\xDCFF\xDC80-テ"), L"[47, 116, 47, 98, 97, 100, 255, 128, 45, 227, 131, 134]");
  EXPECT_EQ(AsValue(L"a\xD800"), L"[97, 63]");     // a unit no host byte stands for: "?"
  EXPECT_EQ(AsValue(L"\"\xDCFF"), L"[34, 255]");  // no escapes in an array
  EXPECT_EQ(AsValue(std::wstring(1, static_cast<wchar_t>(0x110000))), L"[63]");  // past the last code point
}

TEST(JsonStream, NestsWithCommasIndentsAndOneLineContainers) {
  std::string out;
  JsonStream json(out);
  json.BeginObject();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("source");
  json.BeginObject(JsonStream::Layout::kOneLine);
  json.Key("kind");
  json.Ascii("native default");
  json.Key("inner");
  json.BeginArray();  // inside a one-line container, one line too
  json.Null();
  json.Bool(true);
  json.EndArray();
  json.EndObject();
  json.Key("lines");
  json.BeginArray();
  json.Text(L"x");
  json.BeginObject();
  json.Key("k");
  json.Bool(false);
  json.EndObject();
  json.EndArray();
  json.EndObject();
  json.EndDocument();
  EXPECT_EQ(out,
            "{\n"
            "  \"empty\": [],\n"
            "  \"source\": {\"kind\": \"native default\", \"inner\": [null, true]},\n"
            "  \"lines\": [\n"
            "    \"x\",\n"
            "    {\n"
            "      \"k\": false\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

}  // namespace

namespace {

// Host bytes written straight from the bytes when ASCII must read as the general path writes
// their check: every ASCII byte alone and all together, and bytes that are not ASCII.
TEST(JsonStream, HostTextIsTheTextOfTheHostBytesChecked) {
  std::vector<std::string> cases = {"/tmp/plain", "テンプ\x1f", "c1\xC2\x9B\"", "bad\xFF\\", "rlo\xE2\x80\xAE", ""};
  std::string every_ascii;
  for (int byte = 0; byte < 0x80; ++byte) {
    cases.push_back(std::string(1, static_cast<char>(byte)));
    every_ascii.push_back(static_cast<char>(byte));
  }
  cases.push_back(every_ascii);
  for (const std::string& bytes : cases) {
    std::string fast, general;
    JsonStream(fast).HostText(bytes);
    JsonStream(general).Text(CheckedHostBytes(bytes));
    EXPECT_EQ(fast, general) << bytes;
  }
}

}  // namespace
