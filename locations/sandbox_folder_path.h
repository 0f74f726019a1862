// The folder of the app-container profile the program probes.
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "platform/base_types.h"

/// The name of the probed app-container profile.
inline constexpr wchar_t SandboxProfileName[] = L"Quorvendal";

/// A shared owner of the profile's SID, released with FreeSid; empty when it cannot be derived.
using SandboxSid = boost::shared_ptr<void>;

/// Derives the profile's SID; empty when the platform refuses.
SandboxSid DeriveSandboxSid();

/// Fills `path` with the profile folder's full path and returns true; on any failure returns false
/// and leaves `path` as it was, with the platform's code for why in `*failure` when it is given.
/// Holds `sid` for its whole run and releases every platform allocation before it returns
/// (folder path, SID text, then the SID if this held the last owner), also while an exception
/// passes.
bool GetSandboxFolderPath(SandboxSid sid, std::wstring& path, HRESULT* failure = nullptr);
