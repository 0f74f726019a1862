// What a failure code of the platform says, in words.
#pragma once

#include <string>

#include "platform/base_types.h"

/// The host's name for the error behind `failure` ("EACCES"); empty when it carries no host error.
std::wstring FailureName(HRESULT failure);

/// The host's description of the error behind `failure` ("Permission denied"), in English; for a
/// code that carries no host error, what the platform's code means.
std::wstring FailureMessage(HRESULT failure);
