#include "probe/json_report.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/unique_allocation.h"
#include "probe/json_stream.h"
#include "probe/message_catalogue.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

using Layout = JsonStream::Layout;

void WriteSource(JsonStream& json, const LocationPath& path) {
  json.BeginObject(Layout::kOneLine);
  json.Key("kind");
  switch (path.source) {
    case PathSource::kEnvironment:
      json.Ascii("environment");
      json.Key("variable");
      break;
    case PathSource::kNativeDefault:
      json.Ascii("native default");
      json.Key("folder");
      break;
    case PathSource::kProfileLookup:
      json.Ascii("profile lookup");
      json.Key("profile");
      break;
    case PathSource::kUserSetting:
      json.Ascii("user setting");
      json.Key("folder");
      break;
    case PathSource::kCommandLine:
      json.Ascii("command line");
      json.EndObject();
      return;
  }
  json.Text(path.origin);
  if (!path.hostVariable.empty()) {
    json.Key("variable");
    json.Text(path.hostVariable);
  }
  json.EndObject();
}

// The form a folder lookup would open for `path`; empty when it refuses the text. A given path
// is read as text from outside is, whatever the run found.
std::wstring Canonical(const LocationPath& path) {
  const ULONG flags = path.source == PathSource::kCommandLine ? PATHCCH_CANONICALIZE_SLASHES : 0;
  PWSTR out = nullptr;
  if (FAILED(PathAllocCanonicalize(path.text.c_str(), flags, &out))) return {};
  const LocalAllocation<> owned(out);
  return std::wstring(out);
}

// What a failure code means when no host error is behind it.
const char* PlatformMessage(HRESULT failure) {
  switch (failure) {
    case CO_E_NOTINITIALIZED: return "the runtime is not initialised";
    case REGDB_E_CLASSNOTREG: return "the runtime has no such class";
    case E_NOINTERFACE: return "the runtime's class lacks the interface asked for";
    case E_ILLEGAL_DELEGATE_ASSIGNMENT: return "the runtime refused the completion handler";
    default: return "the runtime gave no host error";
  }
}

// The members that say why: "error", "message" and "result", into the open object.
void WriteWhy(JsonStream& json, HRESULT failure) {
  PWSTR name = nullptr, message = nullptr;
  const bool hostError = GetHostErrorText(failure, &name, &message);
  const LocalAllocation<> ownedName(name), ownedMessage(message);
  json.Key("error");
  if (hostError) {
    json.Text(name);
  } else {
    json.Null();
  }
  json.Key("message");
  if (hostError) {
    json.Text(message);
  } else {
    json.Ascii(PlatformMessage(failure));
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(failure));
  json.Key("result");
  json.Ascii(code);
}

// One listing as an array, each line written as the listing hands it over. Returns the
// listing's result.
HRESULT WriteListing(JsonStream& json, const char* key, const StorageFolderRef& folder,
                     HRESULT (*list)(StorageFolderRef, const ListingLineWriter&)) {
  json.Key(key);
  json.BeginArray();
  const HRESULT result = list(folder, [&json](const wchar_t* line) { json.Text(line); });
  json.EndArray();
  return result;
}

void WriteLocation(JsonStream& json, const ProbeTarget& target) {
  json.BeginObject();
  json.Key("label");
  json.Text(target.label);
  json.Key("source");
  WriteSource(json, target.path);
  json.Key("path");
  if (target.path.text.empty() && target.path.source != PathSource::kCommandLine) {
    json.Null();  // no path was found
  } else {
    json.Text(target.path.text);
  }
  json.Key("normalised");
  const std::wstring normalised = target.folder ? GetItemPathText(target.folder) : Canonical(target.path);
  if (normalised.empty()) {
    json.Null();
  } else {
    json.Text(normalised);
  }
  json.Key("obtained");
  json.Bool(static_cast<bool>(target.folder));
  if (target.folder) {
    const HRESULT subfolders = WriteListing(json, "subfolders", target.folder, ListSubfolders);
    const HRESULT files = WriteListing(json, "files", target.folder, ListFiles);
    if (FAILED(subfolders) || FAILED(files)) {
      json.Key("listing_failure");
      json.BeginObject(Layout::kOneLine);
      json.Key("listing");
      json.Ascii(FAILED(subfolders) ? "subfolders" : "files");
      WriteWhy(json, FAILED(subfolders) ? subfolders : files);
      json.EndObject();
    }
  } else {
    json.Key("reason");
    json.BeginObject(Layout::kOneLine);
    WriteWhy(json, FAILED(target.failure) ? target.failure : E_FAIL);
    json.EndObject();
  }
  json.EndObject();
}

}  // namespace

void WriteJsonReport(const ProbeTargetList& targets, const std::wstring& version) {
  JsonStream json(*std::wcout.rdbuf());
  json.BeginObject();
  json.Key("program");
  json.Text(ProgramName);
  json.Key("version");
  json.Text(version);
  json.Key("locations");
  json.BeginArray();
  for (const ProbeTarget& target : targets) WriteLocation(json, target);
  json.EndArray();
  json.EndObject();
  json.EndDocument();
  std::wcout.flush();
}
