// The member "process" of a report and of a scan's begin line: who asked.
#pragma once

#include "access/process_identity.h"
#include "report/json_stream.h"

/// Writes the member "process" into the object open in `json`: {"uid", "gid", "groups",
/// "capabilities", "no_new_privs", "seccomp", "user_namespace", "security_label"}, each null
/// where `identity` could not read it. "capabilities" names each bit of the effective set as
/// capabilities(7) does ("CAP_CHOWN"), a bit without a name as its number, in bit order.
void WriteProcess(JsonStream& json, const engine::ProcessIdentity& identity);
