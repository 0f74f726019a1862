// What this process can do with a probed location's object.
#pragma once

#include "probe/probe_target.h"
#include "storage/item_access.h"

/// Tries `target`'s object for reading and writing, by the text its folder was looked up by; its
/// list right is left for its listing. A location with no path, or a path refused, is not tried.
ItemAccess TryTargetAccess(const ProbeTarget& target);

/// The same, with the list right answered by a listing of its folder made here (its entries go
/// nowhere), or by its lookup's answer when it was not obtained.
ItemAccess FindTargetAccess(const ProbeTarget& target);
