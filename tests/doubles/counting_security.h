// Counting doubles of the security and profile services (and the last-error slot they set),
// linked in place of the layer's. Each call is recorded in order; each step can be made to fail;
// each allocation is a distinct token.
#pragma once

#include <string>
#include <vector>

#include "platform/base_types.h"

namespace counting_security {

/// What the doubles do on the next calls.
struct Script {
  HRESULT derive_result = S_OK;     // negative: no SID
  BOOL convert_result = TRUE;       // zero: no text
  HRESULT folder_result = S_OK;     // negative: no path
  std::wstring folder_path = L"/home/u/.local/share/Packages/Quorvendal/AC";
  bool throw_on_next_large_allocation = false;  // armed when the folder path is handed out
};

extern Script script;
/// Every call, in order: "Derive", "Convert(null)" or "Convert", "GetFolder", "FreeSid",
/// "LocalFree", "CoTaskMemFree".
extern std::vector<std::string> calls;
/// Allocations handed out and not yet released.
extern int outstanding;

/// Resets the script and the records.
void Reset();

}  // namespace counting_security
