#include "report/json_report.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "policy/broken_objects.h"
#include "policy/expectation_verdict.h"
#include "report/json_stream.h"
#include "script/location_facts.h"
#include "report/process_member.h"
#include "words/policy_words.h"
#include "words/report_words.h"
#include "words/right_names.h"
#include "words/verdict_words.h"

namespace {

using Layout = JsonStream::Layout;

void WriteSource(JsonStream& json, const SourceFacts& source) {
  json.BeginObject(Layout::kOneLine);
  json.Key("kind");
  switch (source.kind) {
    case LocationSource::Kind::kEnvironment:
      json.Ascii("environment");
      json.Key("variable");
      break;
    case LocationSource::Kind::kNativeDefault:
      json.Ascii("native-default");
      json.Key("folder");
      break;
    case LocationSource::Kind::kProfileLookup:
      json.Ascii("profile-lookup");
      json.Key("profile");
      break;
    case LocationSource::Kind::kUserSetting:
      json.Ascii("user-setting");
      json.Key("folder");
      break;
    case LocationSource::Kind::kCommandLine:
      json.Ascii("command-line");
      json.EndObject();
      return;
  }
  json.Text(source.origin);
  if (source.variable) {
    json.Key("variable");
    json.Text(*source.variable);
  }
  json.EndObject();
}

// A checked text as the next value, or null for none.
void TextOrNull(JsonStream& json, const std::optional<CheckedText>& text) {
  if (text) {
    json.Text(*text);
  } else {
    json.Null();
  }
}

// The members "error" and "message": the host error's name (null for none) and why.
void WriteErrorAndMessage(JsonStream& json, const ErrorTexts& texts) {
  json.Key("error");
  TextOrNull(json, texts.name);
  json.Key("message");
  json.Text(texts.message);
}

// The members that say why: "error", "message" and "result", into the open object.
void WriteWhy(JsonStream& json, const WhyTexts& why) {
  WriteErrorAndMessage(json, why.error);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(why.result));
  json.Key("result");
  json.Ascii(code);
}

// One kind of a folder's entries as an array of full paths: the folder's path, "/", the name.
void WriteEntries(JsonStream& json, const char* key, std::string_view folder, const engine::EntryNames& names) {
  json.Key(key);
  json.BeginArray();
  std::string line(folder);
  if (line != "/") line.push_back('/');
  const std::size_t prefix = line.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    line.resize(prefix);
    line.append(names[i]);
    json.HostText(line);
  }
  json.EndArray();
}

}  // namespace

const char* KindName(engine::Kind kind) {
  switch (kind) {
    case engine::Kind::kDirectory: return "directory";
    case engine::Kind::kFile: return "file";
    case engine::Kind::kFifo: return "fifo";
    case engine::Kind::kSocket: return "socket";
    case engine::Kind::kCharacterDevice: return "char-device";
    case engine::Kind::kBlockDevice: return "block-device";
    case engine::Kind::kLink: return "link";
    case engine::Kind::kUnreached: break;
  }
  return nullptr;
}

void WriteRight(JsonStream& json, const char* key, const RightFacts& right) {
  json.Key(key);
  WriteRightValue(json, right);
}

void WriteRightValue(JsonStream& json, const RightFacts& right) {
  json.BeginObject(Layout::kOneLine);
  json.Key("allowed");
  switch (right.answer) {
    case engine::Answer::kAllowed: json.Bool(true); break;
    case engine::Answer::kDenied: json.Bool(false); break;
    case engine::Answer::kUnknown: json.Null(); break;
  }
  if (right.answer != engine::Answer::kAllowed) WriteErrorAndMessage(json, right.error);
  if (right.answer == engine::Answer::kDenied) {
    json.Key("cause");
    if (right.cause) {
      json.Ascii(right.cause);
    } else {
      json.Null();
    }
  }
  json.EndObject();
}

namespace {

// The members that say what a location is: its id, label, source and path texts.
void WriteIdentity(JsonStream& json, const LocationFacts& location) {
  json.Key("id");
  json.Ascii(location.id);
  json.Key("label");
  json.Text(location.label);
  json.Key("source");
  WriteSource(json, location.source);
  json.Key("path");
  TextOrNull(json, location.path);  // null: no path was found
  json.Key("normalised");
  TextOrNull(json, location.normalised);
}

// The members that say what the object is and where access to it stops.
void WriteObject(JsonStream& json, const LocationFacts& location) {
  json.Key("kind");
  if (const char* kind = KindName(location.access.kind)) {
    json.Ascii(kind);
  } else {
    json.Null();
  }
  json.Key("resolved");
  TextOrNull(json, location.resolved);
  if (location.stop) {
    json.Key("stops_at");
    json.BeginObject(Layout::kOneLine);
    json.Key("path");
    json.Text(location.stop->path);
    WriteErrorAndMessage(json, location.stop->error);
    json.EndObject();
  }
}

// Whether the location was obtained, then its listing when `listings`, or why it was not obtained.
void WriteListingOrReason(JsonStream& json, const LocationFacts& location, bool listings) {
  json.Key("obtained");
  json.Bool(location.obtained);
  if (location.reason) {
    json.Key("reason");
    json.BeginObject(Layout::kOneLine);
    WriteWhy(json, *location.reason);
    json.EndObject();
    return;
  }
  if (!listings) return;
  // Entries are shown under the folder's normalised form (a given path's as it is shown).
  WriteEntries(json, "subfolders", location.folder, location.listing.entries.subfolders);
  WriteEntries(json, "files", location.folder, location.listing.entries.files);
  if (location.listing_failure) {
    json.Key("listing_failure");
    json.BeginObject(Layout::kOneLine);
    json.Key("listing");
    json.Ascii("subfolders");
    WriteWhy(json, *location.listing_failure);
    json.EndObject();
  }
}

}  // namespace

void WriteLocationMembers(JsonStream& json, const LocationFacts& location, bool listings) {
  WriteIdentity(json, location);
  WriteObject(json, location);
  WriteListingOrReason(json, location, listings);
  WriteAccess(json, location.rights);
}

void WriteAccess(JsonStream& json, const AccessFacts& rights) {
  WriteAccessWith(json, [&](Right right) {
    WriteRightValue(json, right == Right::kRead ? rights.read : right == Right::kList ? rights.list : rights.write);
  });
}

namespace {

engine::PathAccess WriteLocation(JsonStream& json, engine::HostCalls& calls, const ProbedLocation& location,
                                 engine::Rights wanted) {
  LocationFacts facts = GatherLocation(calls, location, wanted);
  json.BeginObject();
  WriteLocationMembers(json, facts, true);
  json.EndObject();
  return std::move(facts.access);
}

// The member "request": what --compare needs to probe the same again. The paths given are the
// locations of id "path", in order; --given-only left out the seven, which are otherwise always
// all there.
void WriteRequest(JsonStream& json, const std::vector<ProbedLocation>& locations) {
  json.Key("request");
  json.BeginObject();
  json.Key("paths");
  json.BeginArray();
  bool givenOnly = true;
  for (const ProbedLocation& location : locations) {
    if (location.id == "path") {
      json.HostText(location.path.value_or(std::string()));
    } else if (location.id != "expected") {
      givenOnly = false;
    }
  }
  json.EndArray();
  json.Key("given_only");
  json.Bool(givenOnly);
  json.EndObject();
}

// What the subtree rules found on their trees, each rule by its index into the expectations.
struct TreeVerdicts {
  std::vector<std::size_t> checked, broken;
  std::vector<bool> missing;  // a judgement held only because its path does not exist (its root)
  std::vector<std::wstring> first_why;  // the first object's why that broke it
  BrokenObjects objects;
  std::vector<std::string> left_out;  // the objects exclusions left out, in the order met
};

// Walks the trees of the subtree rules, those that exact-path rules decide left out.
void JudgeTrees(engine::HostCalls& calls, const std::vector<Expectation>& expectations,
                const std::vector<RuleTree>& trees, const LeftOutPaths& left_out, TreeVerdicts* verdicts) {
  verdicts->checked.assign(expectations.size(), 0);
  verdicts->broken.assign(expectations.size(), 0);
  verdicts->missing.assign(expectations.size(), false);
  verdicts->first_why.assign(expectations.size(), {});
  const DecidedObjects decided = DecidedByExactRules(calls, expectations);
  verdicts->left_out = JudgeRuleTrees(calls, trees, expectations, decided, left_out, [&](const TreeJudgement& judgement) {
    ++verdicts->checked[judgement.rule];
    if (judgement.verdict.missing) verdicts->missing[judgement.rule] = true;
    if (judgement.verdict.held) return;
    if (verdicts->broken[judgement.rule]++ == 0) verdicts->first_why[judgement.rule] = judgement.verdict.why;
    verdicts->objects.Add(judgement.rule, judgement.object, judgement.right, judgement.verdict.why);
  });
}

// The members that say what an expectation is, with its file when `namesFiles`.
void WriteRule(JsonStream& json, const Expectation& expectation, bool namesFiles) {
  json.Key("line");
  json.Integer(expectation.line);
  if (namesFiles) {
    json.Key("file");
    json.Text(expectation.file);
  }
  json.Key("text");
  json.HostText(expectation.text);
  json.Key("want");
  json.Ascii(WantWord(expectation.allow));
  json.Key("right");
  json.Ascii(RightName(expectation.right));
  json.Key("path");
  json.HostText(expectation.path);
}

// The mark of a "deny" that held only because its path does not exist.
void WriteMissing(JsonStream& json) {
  json.Key("missing");
  json.Bool(true);
}

// A subtree rule's entry: whether it held on every object it decided, and each that broke it.
bool WriteTreeRule(JsonStream& json, std::size_t rule, const Expectation& expectation, TreeVerdicts& verdicts,
                   bool namesFiles) {
  const bool held = verdicts.broken[rule] == 0;
  json.BeginObject();
  WriteRule(json, expectation, namesFiles);
  json.Key("held");
  json.Bool(held);
  json.Key("why");
  json.Text(held ? std::wstring(HeldWhy) : verdicts.first_why[rule]);
  if (held && verdicts.missing[rule]) WriteMissing(json);
  json.Key("checked");
  json.Integer(verdicts.checked[rule]);
  json.Key("broken");
  json.BeginArray();
  verdicts.objects.ForEach(rule, [&](std::string_view object, Right right, std::wstring_view why) {
    json.BeginObject(Layout::kOneLine);
    json.Key("path");
    json.HostText(object);
    json.Key("right");
    json.Ascii(RightName(right));
    json.Key("why");
    json.Text(why);
    json.EndObject();
  });
  json.EndArray();
  json.EndObject();
  return held;
}

// Each expectation as judged by the access found for its path, or on its tree, with its file
// when `namesFiles`; returns whether all held.
bool WriteExpectations(JsonStream& json, engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                       const std::vector<Expectation>& expectations, const std::vector<engine::PathAccess>& accesses,
                       const std::vector<RuleTree>& trees, const LeftOutPaths& left_out, bool namesFiles) {
  TreeVerdicts verdicts;
  JudgeTrees(calls, expectations, trees, left_out, &verdicts);
  bool allHeld = true;
  json.Key("expectations");
  json.BeginArray();
  for (std::size_t i = 0; i < expectations.size(); ++i) {
    const Expectation& expectation = expectations[i];
    if (expectation.subtree) {
      allHeld = WriteTreeRule(json, i, expectation, verdicts, namesFiles) && allHeld;
      continue;
    }
    const Verdict verdict = JudgeAt(expectation, locations.at(expectation.target), accesses.at(expectation.target));
    allHeld = allHeld && verdict.held;
    json.BeginObject(Layout::kOneLine);
    WriteRule(json, expectation, namesFiles);
    json.Key("held");
    json.Bool(verdict.held);
    json.Key("why");
    json.Text(verdict.why);
    if (verdict.missing) WriteMissing(json);
    json.EndObject();
  }
  json.EndArray();
  if (verdicts.left_out.empty()) return allHeld;
  json.Key("left_out");
  json.BeginArray();
  for (const std::string& path : verdicts.left_out) json.HostText(path);
  json.EndArray();
  return allHeld;
}

}  // namespace

bool WriteJsonReport(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                     const std::vector<Expectation>* expectations, const std::vector<RuleTree>& trees,
                     const LeftOutPaths& left_out, bool namesFiles) {
  std::string held;  // the part of the document not yet handed to standard output
  JsonStream json(held, std::wcout.rdbuf());
  json.BeginObject();
  json.Key("schema");
  json.Integer(1);
  json.Key("program");
  json.Text(ProgramName);
  json.Key("version");
  json.Text(StorageProbeVersion);
  WriteProcess(json, engine::ReadProcessIdentity(calls));
  WriteRequest(json, locations);
  json.Key("locations");
  json.BeginArray();
  // An expected path is tried only for the rights its lines ask; every other location for all.
  const std::map<std::size_t, engine::Rights> asked =
      expectations ? RightsAsked(*expectations) : std::map<std::size_t, engine::Rights>();
  std::vector<engine::PathAccess> accesses;  // kept only for the expectations to be judged by
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const auto rights = asked.find(i);
    engine::PathAccess access =
        WriteLocation(json, calls, locations[i], rights == asked.end() ? engine::Rights{} : rights->second);
    if (expectations) accesses.push_back(std::move(access));
  }
  json.EndArray();
  const bool allHeld =
      !expectations || WriteExpectations(json, calls, locations, *expectations, accesses, trees, left_out, namesFiles);
  json.EndObject();
  json.EndDocument();
  std::wcout.flush();
  return allHeld;
}
