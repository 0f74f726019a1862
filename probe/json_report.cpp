#include "probe/json_report.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/unique_allocation.h"
#include "probe/json_stream.h"
#include "probe/message_catalogue.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"
#include "storage/item_access.h"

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
      json.Ascii("native-default");
      json.Key("folder");
      break;
    case PathSource::kProfileLookup:
      json.Ascii("profile-lookup");
      json.Key("profile");
      break;
    case PathSource::kUserSetting:
      json.Ascii("user-setting");
      json.Key("folder");
      break;
    case PathSource::kCommandLine:
      json.Ascii("command-line");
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

// The form a folder lookup of `lookup` opens; empty when it refuses the text or none ran.
std::wstring Canonical(const std::wstring& lookup) {
  PWSTR out = nullptr;
  if (lookup.empty() || FAILED(PathAllocCanonicalize(lookup.c_str(), 0, &out))) return {};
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

// The members "error" and "message" of a failure, or of none with `note` as its message.
void WriteErrorAndMessage(JsonStream& json, HRESULT failure, const wchar_t* note = nullptr) {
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
  if (note) {
    json.Text(note);
  } else if (hostError) {
    json.Text(message);
  } else {
    json.Ascii(PlatformMessage(failure));
  }
}

// The members that say why: "error", "message" and "result", into the open object.
void WriteWhy(JsonStream& json, HRESULT failure) {
  WriteErrorAndMessage(json, failure);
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

const char* KindName(StorageItemKind kind) {
  switch (kind) {
    case StorageItemKind::kDirectory: return "directory";
    case StorageItemKind::kFile: return "file";
    case StorageItemKind::kFifo: return "fifo";
    case StorageItemKind::kSocket: return "socket";
    case StorageItemKind::kCharacterDevice: return "char-device";
    case StorageItemKind::kBlockDevice: return "block-device";
    case StorageItemKind::kUnreached: break;
  }
  return nullptr;
}

void WriteOptionalText(JsonStream& json, const std::optional<std::wstring>& text) {
  if (text) {
    json.Text(*text);
  } else {
    json.Null();
  }
}

// One right: {"allowed": true}, or false or null with the error met and a message.
void WriteRight(JsonStream& json, const char* key, const STORAGE_ACCESS_TRIAL& trial) {
  json.Key(key);
  json.BeginObject(Layout::kOneLine);
  json.Key("allowed");
  switch (trial.answer) {
    case AccessAnswer::kAllowed: json.Bool(true); break;
    case AccessAnswer::kDenied: json.Bool(false); break;
    case AccessAnswer::kUnknown: json.Null(); break;
  }
  if (trial.answer != AccessAnswer::kAllowed) {
    if (FAILED(trial.error)) {
      WriteErrorAndMessage(json, trial.error, trial.note);
    } else {
      json.Key("error");
      json.Null();
      json.Key("message");
      json.Text(trial.note ? trial.note : L"not tried");  // every untried right carries a note
    }
  }
  json.EndObject();
}

void WriteLocation(JsonStream& json, const ProbeTarget& target) {
  json.BeginObject();
  json.Key("id");
  json.Ascii(target.id);
  json.Key("label");
  json.Text(target.label);
  json.Key("source");
  WriteSource(json, target.path);
  json.Key("path");
  const bool pathFound = !target.path.text.empty() || target.path.source == PathSource::kCommandLine;
  if (pathFound) {
    json.Text(target.path.text);
  } else {
    json.Null();  // no path was found
  }
  json.Key("normalised");
  const std::wstring normalised = target.folder ? GetItemPathText(target.folder) : Canonical(target.lookup);
  if (normalised.empty()) {
    json.Null();
  } else {
    json.Text(normalised);
  }
  // The object is tried before its listing; the listing is then the try of the list right.
  ItemAccess access = TryItemAccess(target.lookup, pathFound ? target.failure : S_OK);
  json.Key("kind");
  if (const char* kind = KindName(access.kind)) {
    json.Ascii(kind);
  } else {
    json.Null();
  }
  json.Key("resolved");
  WriteOptionalText(json, access.resolved);
  if (access.stopsAt) {
    json.Key("stops_at");
    json.BeginObject(Layout::kOneLine);
    json.Key("path");
    json.Text(*access.stopsAt);
    WriteErrorAndMessage(json, access.stopError);
    json.EndObject();
  }
  json.Key("obtained");
  json.Bool(static_cast<bool>(target.folder));
  HRESULT listing = target.failure;
  if (target.folder) {
    const HRESULT subfolders = WriteListing(json, "subfolders", target.folder, ListSubfolders);
    const HRESULT files = WriteListing(json, "files", target.folder, ListFiles);
    listing = FAILED(subfolders) ? subfolders : files;
    if (FAILED(listing)) {
      json.Key("listing_failure");
      json.BeginObject(Layout::kOneLine);
      json.Key("listing");
      json.Ascii(FAILED(subfolders) ? "subfolders" : "files");
      WriteWhy(json, listing);
      json.EndObject();
    }
  } else {
    json.Key("reason");
    json.BeginObject(Layout::kOneLine);
    WriteWhy(json, FAILED(target.failure) ? target.failure : E_FAIL);
    json.EndObject();
  }
  SetListRight(access, listing);
  json.Key("access");
  json.BeginObject();
  WriteRight(json, "read", access.read);
  WriteRight(json, "list", access.list);
  WriteRight(json, "write", access.write);
  json.EndObject();
  json.EndObject();
}

}  // namespace

void WriteJsonReport(const ProbeTargetList& targets, const std::wstring& version) {
  JsonStream json(*std::wcout.rdbuf());
  json.BeginObject();
  json.Key("schema");
  json.Integer(1);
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
