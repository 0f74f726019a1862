// The report for scripts: every location, what it is, and why it was not obtained.
#pragma once

#include <vector>

#include "access/host_calls.h"
#include "access/path_access.h"
#include "report/json_stream.h"
#include "policy/expectations.h"
#include "policy/subtree_rules.h"
#include "script/location_facts.h"
#include "script/probed_location.h"
#include "words/right_names.h"

/// Writes one JSON document of every location to standard output as it is made: each location,
/// and each entry of its listings, goes out as soon as it is known, through the console's
/// buffer, flushed once at the end; nothing holds the whole document, so its size is bounded by
/// the disk alone. Each location is opened when its turn comes, through `calls`, and tried for
/// every right; no folder is held from one location to the next. The document
/// (doc/report.schema.json describes every member):
///   {"schema": 1, "program": NAME, "version": V, "process": WHO, "request": REQUEST,
///    "locations": [LOCATION...]}
/// where WHO is the process asking (WriteProcess), REQUEST records what --compare needs to probe
/// the same again: {"paths": [TEXT...] (the paths given, the locations of id "path", in order),
/// "given_only": BOOL (the seven left out)},
/// and each LOCATION, in probe order, has the members
///   id, label, source, path, normalised, kind, resolved, [stops_at], obtained,
///   then "subfolders" and "files" (and "listing_failure" when the listing failed) when obtained,
///   or "reason" when not, and last "access": {"read": R, "list": R, "write": R}.
/// "source" is {"kind": K, ...}: "environment" (with "variable"), "native-default" (with "folder",
/// and "variable" when the host took the path from a variable of its own), "profile-lookup"
/// (with "profile"), "user-setting" (with "folder") or "command-line". "path" is null only when
/// no path was found; a given path is always its text, "" included. "kind" is null when the
/// object was not reached, and "stops_at" then says where access stopped. R is {"allowed":
/// true}, false with the refusal's "error", "message" and "cause", or null with the "error" met (or
/// null) and a "message" saying why it could not be told. A TEXT is a JSON string when its bytes
/// are UTF-8, else the array of its byte values, so that every name comes back byte for byte.
/// With `expectations` (each naming its path's location), an expected path is tried only for the
/// rights its lines ask (the others are null, "not tried: no expectation asks for it"), and the
/// document goes on after
/// "locations" with "expectations": [{"line": N, "text": TEXT, "want": "allow" or "deny",
/// "right": R, "path": TEXT, "held": BOOL, "why": TEXT}...], a "deny" that held only because its
/// path does not exist adding "missing": true after "why"; with `namesFiles` (two or more
/// expectations files) each also has "file": TEXT, its file, right after "line". The trees of
/// the subtree rules, `trees`, are walked after the paths are tried (JudgeRuleTrees), leaving out
/// what `left_out` names; a subtree
/// rule's entry has "why" "held" or the first object's why that breaks it, then "checked" (how
/// many objects and rights it decided) and "broken": [{"path": TEXT, "right": R, "why": TEXT}...],
/// one line each. When exclusions left objects out of the walks, "left_out": [TEXT...] follows
/// "expectations", the path of each in the order met. Returns whether every expectation held
/// (true without any).
bool WriteJsonReport(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                     const std::vector<Expectation>* expectations = nullptr, const std::vector<RuleTree>& trees = {},
                     const LeftOutPaths& left_out = {}, bool namesFiles = false);

/// The report's name of `kind` ("directory", "file", "fifo", "socket", "char-device",
/// "block-device", "link"); null for an object not reached.
const char* KindName(engine::Kind kind);

/// One right as member `key`: {"allowed": true}, or false or null with the "error" met (or null)
/// and a "message" saying why; a refused one (false) also has its "cause" (or null).
void WriteRight(JsonStream& json, const char* key, const RightFacts& right);

/// One right as the next value, as WriteRight writes it after its key: one line.
void WriteRightValue(JsonStream& json, const RightFacts& right);

/// The member "access": {"read": R, "list": R, "write": R}.
void WriteAccess(JsonStream& json, const AccessFacts& rights);

/// The member "access" as WriteAccess writes it, each right's value written by `value(right)`
/// (WriteRightValue's, or one it made before).
template <class Value>
void WriteAccessWith(JsonStream& json, Value&& value) {
  json.Key("access");
  json.BeginObject();
  for (const Right right : kRights) {
    json.Key(RightName(right));
    value(right);
  }
  json.EndObject();
}

/// Writes the members of `location`, gathered by GatherLocation, into the object open in `json`,
/// as a report location has them (its listings only when `listings`).
void WriteLocationMembers(JsonStream& json, const LocationFacts& location, bool listings);
