// The report for people: one line per location, what this process can do there, and why not.
#pragma once

#include "probe/probe_target.h"

/// Writes one line per target, in probe order, columns aligned: its id, its rights as "r l w"
/// (the letter when allowed, "-" when refused, "?" when it could not be told, "." when it does not
/// apply, as listing a file), the first reason ("ENOENT at /opt" where access stops, else why its
/// lookup failed, else the first right not allowed; "-" for none), and its path last (the form
/// its lookup opened, else as found, else "-"). Every text is shown as a terminal may receive it.
/// Lists each obtained folder (its listing is the try of the list right); waits for nothing.
void WriteSummaryReport(const ProbeTargetList& targets);
