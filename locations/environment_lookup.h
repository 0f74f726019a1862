// Path texts read from the process environment.
#pragma once

#include <string>

/// The value of environment variable `name` (matched without regard to letter case; the first
/// match wins) as a private copy, exactly as the environment holds it. Empty when the variable is
/// unset, empty or unreadable.
std::wstring ReadEnvironmentText(const wchar_t* name);

/// The value of "SystemDrive" followed by one backslash; a lone backslash when it is unset.
std::wstring ReadSystemDriveRoot();
