// --compare: what this process can do now, against a run saved from --json or --json -r.
#pragma once

#include <string>

#include "access/host_calls.h"
#include "script/run_end.h"

/// Reads the baseline `name` ("-": standard input), then probes again as it recorded, through
/// `calls`, as the process that saved it: when its "process" records other ids (uid, gid,
/// supplementary groups) than this process has, this process switches to them first as --as
/// does (SwitchToIds: no capability left, no_new_privs, checked), unless both are root's; when
/// it may not (not root, or without CAP_SETUID and CAP_SETGID; or they are root's), the run ends
/// with kUnusableInput, both named on standard error, and a switch that fails ends it with
/// kCannotGoOn. The members it cannot take (capabilities, seccomp, user namespace, label) are
/// named on standard error when they differ. The seven locations found anew (unless it left them out) and its paths given, each
/// tried as a report tries it, or, for a scan's JSON Lines, each walked with its recorded
/// options. Locations are matched by id (the seven) or path text (a path given), a scan's
/// objects by path; listings are never compared. Writes on standard output one line per change
/// of an object (ChangesBetween): "gained RIGHT PATH", "lost RIGHT PATH", "appeared PATH", "gone
/// PATH", "kind PATH OLD NEW", paths shown as on a terminal, then "N unchanged, M changed",
/// counting objects. A scan is compared as it is walked, the baseline read along with it in the
/// same order, so memory does not grow with the objects. With --only recorded, an object the
/// baseline holds and that is now reached with no right allowed is compared all the same (lost
/// lines), since the scan sees it; one it does not hold is compared only when it is written now.
/// Returns kReachedEnd when nothing changed, kChangesFound when something did, and
/// kUnusableInput, having said why on standard error, when the baseline cannot be read or used
/// (then no count line is written; lines already written stay). SIGINT or SIGTERM ends a scan's
/// comparison at its next object, without the count line, and then the run by that signal.
RunEnd RunComparison(engine::HostCalls& calls, const std::string& name);
