// The report for people: one line per location, what this process can do there, and why not.
#pragma once

#include <vector>

#include <string>

#include "access/host_calls.h"
#include "access/path_access.h"
#include "script/probed_location.h"

/// Writes one line per location, in probe order, columns aligned: its id, its rights as "r l w"
/// (the letter when allowed, "-" when refused, "?" when it could not be told, "." when it does not
/// apply, as listing a file), the first reason ("ENOENT at /opt" where access stops, else why a
/// folder's lookup failed, else the first right not allowed, a refusal with its cause as
/// "EACCES/permissions"; "-" for none; a file's reason is never
/// that it is no folder), and its path last (the form
/// its lookup opened, else as found, else "-"). Every text is shown as a terminal may receive it.
/// Each location is opened and tried through `calls` when its turn comes; waits for nothing.
void WriteSummaryReport(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations);

/// A right's letter in a summary: `allowed` when allowed, "-" when refused, "?" when it could
/// not be told.
wchar_t RightLetter(const engine::Trial& trial, wchar_t allowed);

/// Appends the name of what a right met to `*out`, or "unknown" when it met no host error; a
/// refused right's cause follows its error when it is known ("EACCES/permissions"). ASCII.
void AppendReasonName(const engine::Trial& trial, std::string* out);
/// The same as wide text, a unit a byte.
std::wstring ReasonName(const engine::Trial& trial);
