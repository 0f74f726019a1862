// Security identifiers and app-container profiles.
#pragma once

#include "platform/base_types.h"

/// Derives the SID of the app-container profile `name` (letter case ignored) into `*sid`, an
/// allocation released with FreeSid. E_INVALIDARG and a null `*sid` for a name that is empty,
/// longer than 64 characters, or holds characters other than letters, digits, ".", "-" and "_".
HRESULT DeriveAppContainerSidFromAppContainerName(PCWSTR name, PSID* sid);

/// Writes the text form of `sid` ("S-1-…") into `*text`, an allocation released with LocalFree.
/// Zero (with ERROR_INVALID_PARAMETER or ERROR_INVALID_HANDLE as last error) for a null or
/// malformed SID.
BOOL ConvertSidToStringSidW(PSID sid, PWSTR* text);

/// Finds the profile whose name derives the SID in `sidText` and writes the full path of its
/// folder into `*path`, an allocation released with CoTaskMemFree. A failure code and a null
/// `*path` when the text is not an app-container SID or no profile derives it. Creates nothing.
HRESULT GetAppContainerFolderPath(PCWSTR sidText, PWSTR* path);

/// Releases a SID from DeriveAppContainerSidFromAppContainerName; returns null. Any other
/// pointer is a fault of the caller: the process aborts with a message.
void* FreeSid(PSID sid);

/// Releases a block handed out for CoTaskMemFree; null is a no-op. Any other pointer is a fault
/// of the caller: the process aborts with a message.
void CoTaskMemFree(void* memory);
