// How a path given to the program is shown: a display form for people, never opened.
#pragma once

#include <string>
#include <string_view>

#include "access/host_calls.h"

namespace engine {

/// The form `given` (host bytes, as the kernel reads it) is shown in: repeated "/" and "."
/// segments dropped; "..", "\" and a trailing "/" kept (a last "." segment leaves its "/", since
/// it too asks for a folder); a relative path put after `working_folder` when that is not empty.
/// Only text is changed: ".." after a link leaves the link's target, so the form is never
/// opened, and what it names is decided by the path as given. Empty for an empty path, which
/// names nothing.
std::string ShownPath(std::string_view given, std::string_view working_folder);

/// The same, with the working folder this process stands in; a relative path stays relative
/// when the working folder has no path (removed, or outside this process's root).
std::string ShownPath(HostCalls& calls, std::string_view given);

}  // namespace engine
