// The report for scripts: every location, what it is, and why it was not obtained.
#pragma once

#include <string>

#include "probe/probe_target.h"

/// Writes one JSON document of every target to standard output as it is made: each location,
/// and each entry of its listings, goes out as soon as it is known, through the console's
/// buffer, flushed once at the end; nothing holds the whole document, so its size is bounded by
/// the disk alone. Lists every obtained folder (blocking, as the dialogue's listing does);
/// writes no prompt and waits for nothing. The document:
///   {"program": NAME, "version": V, "locations": [LOCATION...]}
/// and each LOCATION, in probe order:
///   {"label": TEXT, "source": {"kind": K, ...}, "path": TEXT or null, "normalised": TEXT or null,
///    "obtained": true, "subfolders": [TEXT...], "files": [TEXT...]}
/// followed, when a listing failed, by "listing_failure": {"listing": "subfolders" or "files",
/// "error", "message", "result"} (so an empty folder and a failed listing never look alike); or,
/// not obtained, "obtained": false and "reason": {"error": NAME or null, "message": TEXT,
/// "result": "0x8007XXXX"} in place of the listings. K is "environment" (with "variable"),
/// "native default" (with "folder", and "variable" when the host took the path from a variable
/// of its own), "profile lookup" (with "profile"), "user setting" (with "folder": a known folder
/// where the user has set it) or "command line". "path" is null only when no path was found;
/// a given path is always its text, "" included. A TEXT is a JSON string when its bytes are
/// UTF-8, else the array of its byte values, so that every name comes back byte for byte.
void WriteJsonReport(const ProbeTargetList& targets, const std::wstring& version);
