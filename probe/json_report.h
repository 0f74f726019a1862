// The report for scripts: every location, what it is, and why it was not obtained.
#pragma once

#include <string>

#include "probe/probe_target.h"

/// Lists every obtained folder of `targets` (blocking, as the dialogue's listing does) and
/// writes one JSON document of all of them, and one line feed, to standard output. Writes no
/// prompt and waits for nothing. The document:
///   {"program": NAME, "version": V, "locations": [LOCATION...]}
/// and each LOCATION, in probe order:
///   {"label": TEXT, "source": {"kind": K, ...}, "path": TEXT or null, "normalised": TEXT or null,
///    "obtained": true, "subfolders": [TEXT...], "files": [TEXT...]}
/// or, not obtained, "obtained": false and "reason": {"error": NAME or null, "message": TEXT,
/// "result": "0x8007XXXX"} in place of the listings. K is "environment" (with "variable"),
/// "native default" (with "folder"), "profile lookup" (with "profile"), "user setting" (with
/// "folder": a known folder where the user has set it) or "command line". A TEXT is a JSON string when its bytes are UTF-8, else the array
/// of its byte values, so that every name comes back byte for byte.
void WriteJsonReport(const ProbeTargetList& targets, const std::wstring& version);
