// The one crossing from the dialogue's layer (wide text, result codes) into the script half
// (host bytes, errno values): the seven well-known locations and the home folder are read there
// and brought over here, each text converted once; nothing else of the script half reads that
// layer, and nothing converts back.
#pragma once

#include <string>
#include <vector>

#include "script/probed_location.h"

/// The seven well-known locations in probe order, found as the dialogue finds them (reading the
/// environment, the user's settings and the profile once each), every text as host bytes. One
/// whose path was refused or not found keeps the host error behind it and the code its lookup
/// gave (a location with no path found and no reason keeps the code of an unspecified failure).
std::vector<ProbedLocation> FindWellKnownLocations();

/// The home folder of this process as its environment holds it (HOME), as host bytes; empty when
/// it has none.
std::string HomeFolder();

/// Paths given as host bytes, in the dialogue's form (wide text, each byte that is not UTF-8
/// carried as the unit that stands for it), for the dialogue to look up.
std::vector<std::wstring> DialoguePaths(const std::vector<std::string>& paths);
