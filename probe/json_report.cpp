#include "probe/json_report.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/kernel.h"
#include "platform/path.h"
#include "probe/message_catalogue.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

using Json = nlohmann::ordered_json;
using LocalText = std::unique_ptr<wchar_t, decltype(&LocalFree)>;

// UTF-8 of `text`, or nothing when it holds a unit UTF-8 cannot carry (a host byte that is not
// UTF-8).
bool Utf8Of(const std::wstring& text, std::string* out, DWORD flags) {
  out->clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  out->resize(static_cast<std::size_t>(size));
  return WideCharToMultiByte(CP_UTF8, flags, text.data(), length, out->data(), size, nullptr, nullptr) == size;
}

// A text as a JSON string when it is UTF-8, else as the array of its host bytes, which gives
// every name back exactly.
Json TextValue(const std::wstring& text) {
  std::string bytes;
  if (Utf8Of(text, &bytes, WC_ERR_INVALID_CHARS)) return bytes;
  Utf8Of(text, &bytes, 0);  // each unit that carries a host byte becomes that byte
  Json array = Json::array();
  for (char byte : bytes) array.push_back(static_cast<unsigned char>(byte));
  return array;
}

Json OptionalText(const std::wstring& text) { return text.empty() ? Json(nullptr) : TextValue(text); }

Json SourceValue(const LocationPath& path) {
  switch (path.source) {
    case PathSource::kEnvironment: return {{"kind", "environment"}, {"variable", TextValue(path.origin)}};
    case PathSource::kNativeDefault: return {{"kind", "native default"}, {"folder", TextValue(path.origin)}};
    case PathSource::kProfileLookup: return {{"kind", "profile lookup"}, {"profile", TextValue(path.origin)}};
    case PathSource::kUserSetting: return {{"kind", "user setting"}, {"folder", TextValue(path.origin)}};
    case PathSource::kCommandLine: return {{"kind", "command line"}};
  }
  return nullptr;
}

// The form a folder lookup would open for `text`; empty when it refuses the text.
std::wstring Canonical(const std::wstring& text) {
  PWSTR out = nullptr;
  if (FAILED(PathAllocCanonicalize(text.c_str(), 0, &out))) return {};
  const LocalText owned(out, &LocalFree);
  return std::wstring(out);
}

Json ReasonValue(HRESULT failure) {
  PWSTR name = nullptr, message = nullptr;
  Json reason;
  if (GetHostErrorText(failure, &name, &message)) {
    const LocalText owned_name(name, &LocalFree), owned_message(message, &LocalFree);
    reason = {{"error", TextValue(name)}, {"message", TextValue(message)}};
  } else {
    reason = {{"error", nullptr}, {"message", "the runtime gave no folder"}};
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(failure));
  reason["result"] = code;
  return reason;
}

// The lines one listing hands over, as the dialogue would write them.
Json Listed(const StorageFolderRef& folder, void (*list)(StorageFolderRef, const ListingLineWriter&)) {
  std::vector<std::wstring> lines;
  list(folder, [&lines](const wchar_t* line) { lines.emplace_back(line); });
  Json array = Json::array();
  for (const std::wstring& line : lines) array.push_back(TextValue(line));
  return array;
}

Json LocationValue(const ProbeTarget& target) {
  Json location = {{"label", TextValue(target.label)},
                   {"source", SourceValue(target.path)},
                   {"path", OptionalText(target.path.text)}};
  if (target.folder) {
    location["normalised"] = OptionalText(GetItemPathText(target.folder));
    location["obtained"] = true;
    location["subfolders"] = Listed(target.folder, ListSubfolders);
    location["files"] = Listed(target.folder, ListFiles);
  } else {
    location["normalised"] = OptionalText(Canonical(target.path.text));
    location["obtained"] = false;
    location["reason"] = ReasonValue(FAILED(target.failure) ? target.failure : E_FAIL);
  }
  return location;
}

// The document's UTF-8 as wide text for the console stream, which writes it back as UTF-8.
std::wstring WideOf(const std::string& utf8) {
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), size);
  return text;
}

}  // namespace

void WriteJsonReport(const ProbeTargetList& targets, const std::wstring& version) {
  Json locations = Json::array();
  for (const ProbeTarget& target : targets) locations.push_back(LocationValue(target));
  const Json document = {
      {"program", TextValue(ProgramName)}, {"version", TextValue(version)}, {"locations", std::move(locations)}};
  std::wcout << WideOf(document.dump(2)) << L'\n';
  std::wcout.flush();
}
