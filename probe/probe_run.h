// The dialogue's whole run.
#pragma once

#include <string>
#include <vector>

/// Initialises the runtime, resolves the seven locations and then each of `givenPaths`, all
/// before anything is written, then walks them with the user: a prompt, a wait for Enter, and
/// the listing or a failure line for each; ends with the two closing lines and one more wait,
/// and releases every folder and then the runtime. The console's locale must be installed.
/// Errors it cannot handle (memory exhaustion) leave it as exceptions.
void RunProbe(const std::vector<std::wstring>& givenPaths);
