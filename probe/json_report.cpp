/*
 * Writes the probe's results as one JSON document straight into standard output's buffer. The
 * document holds a header, one object per target, and optionally the expectations. WriteLocation
 * both writes a target and tries its access, and returns that access. WriteJsonReport keeps these
 * accesses in target order, so each expectation is judged later by its target index without trying
 * again. The list right is settled only after both listings of a target have run. The return value
 * tells whether every expectation held, and is true when none were given.
 */
#include "probe/json_report.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "probe/expectation_verdict.h"
#include "probe/json_stream.h"
#include "probe/message_catalogue.h"
#include "probe/target_access.h"
#include "storage/failure_text.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

using Layout = JsonStream::Layout;

// "kind" comes first, then the key naming the path's origin, whose value is written after the
// switch. A command-line path has no origin, so it closes the object early; for example, an
// environment path gives {"kind":"environment","variable":origin}.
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

// The members "error" and "message" of a failure, or of none with `note` as its message.
void WriteErrorAndMessage(JsonStream& json, HRESULT failure, const wchar_t* note = nullptr) {
  const std::wstring name = FailureName(failure);
  json.Key("error");
  // A failure with no name is written as null rather than as an empty string.
  if (name.empty()) {
    json.Null();
  } else {
    json.Text(name);
  }
  json.Key("message");
  json.Text(note ? std::wstring(note) : FailureMessage(failure));
}

// The members that say why: "error", "message" and "result", into the open object.
void WriteWhy(JsonStream& json, HRESULT failure) {
  WriteErrorAndMessage(json, failure);
  char code[16];
  // The cast prints a negative failure code as its bit pattern, always eight hex digits after
  // "0x"; for example, 5 becomes "0x00000005". The ten characters and the terminator fit the
  // buffer.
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
  // Lines go into the array as the listing hands them over, so no whole listing is held. The array
  // is closed even when the listing fails partway, which keeps the document well formed.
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
    // An unreached item has no kind; the null return makes the caller write JSON null.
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
  // A right that met no error was not tried, and its note says why.
  if (trial.answer != AccessAnswer::kAllowed) WriteErrorAndMessage(json, trial.error, trial.note);
  json.EndObject();
}

ItemAccess WriteLocation(JsonStream& json, const ProbeTarget& target) {
  json.BeginObject();
  json.Key("id");
  json.Ascii(target.id);
  json.Key("label");
  json.Text(target.label);
  json.Key("source");
  WriteSource(json, target.path);
  json.Key("path");
  if (PathWasFound(target)) {
    json.Text(target.path.text);
  } else {
    json.Null();  // no path was found
  }
  json.Key("normalised");
  const std::wstring normalised = NormalisedPathOf(target);
  // An empty normalised path is written as null.
  if (normalised.empty()) {
    json.Null();
  } else {
    json.Text(normalised);
  }
  // The object is tried before its listing; the listing is then the try of the list right.
  ItemAccess access = TryTargetAccess(target);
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
  // Without a folder, the target's own failure stands in for the listing result that later judges
  // the list right.
  HRESULT listing = target.failure;
  if (target.folder) {
    const HRESULT subfolders = WriteListing(json, "subfolders", target.folder, ListSubfolders);
    // The files listing runs even when the subfolders listing failed.
    const HRESULT files = WriteListing(json, "files", target.folder, ListFiles);
    // A subfolders failure takes precedence; for example, if subfolders succeeds and files fails,
    // the files result is reported.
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
    // A target without a folder still gets a reason even when its failure is not a failure code;
    // E_FAIL is reported then.
    WriteWhy(json, FAILED(target.failure) ? target.failure : E_FAIL);
    json.EndObject();
  }
  // This must come after both listings, because the list right depends on their combined result,
  // and before "access" is written.
  SetListRight(access, listing);
  json.Key("access");
  json.BeginObject();
  WriteRight(json, "read", access.read);
  WriteRight(json, "list", access.list);
  WriteRight(json, "write", access.write);
  json.EndObject();
  json.EndObject();
  return access;
}

// Each expectation as judged by the access found for its path; returns whether all held.
bool WriteExpectations(JsonStream& json, const std::vector<Expectation>& expectations,
                       const std::vector<ItemAccess>& accesses) {
  bool allHeld = true;
  json.Key("expectations");
  json.BeginArray();
  for (const Expectation& expectation : expectations) {
    // at() throws std::out_of_range when an expectation's target index is past the last target.
    const Verdict verdict = Judge(expectation, accesses.at(expectation.target));
    // Judge has already run, so every expectation is still judged and written after one has
    // failed.
    allHeld = allHeld && verdict.held;
    json.BeginObject(Layout::kOneLine);
    json.Key("line");
    json.Integer(expectation.line);
    json.Key("text");
    json.Text(expectation.text);
    json.Key("want");
    json.Ascii(expectation.allow ? "allow" : "deny");
    json.Key("right");
    json.Text(RightName(expectation.right));
    json.Key("path");
    json.Text(expectation.path);
    json.Key("held");
    json.Bool(verdict.held);
    json.Key("why");
    json.Text(verdict.why);
    json.EndObject();
  }
  json.EndArray();
  return allHeld;
}

}  // namespace

bool WriteJsonReport(const ProbeTargetList& targets, const std::wstring& version,
                     const std::vector<Expectation>* expectations) {
  // Output bypasses the wide stream's formatting and goes to its buffer; the flush at the end
  // pushes the whole document out.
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
  std::vector<ItemAccess> accesses;
  accesses.reserve(targets.size());
  for (const ProbeTarget& target : targets) accesses.push_back(WriteLocation(json, target));
  json.EndArray();
  // Without expectations the "expectations" key is absent and the report counts as all held.
  const bool allHeld = !expectations || WriteExpectations(json, *expectations, accesses);
  json.EndObject();
  json.EndDocument();
  std::wcout.flush();
  return allHeld;
}
