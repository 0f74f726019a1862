// Membership in the layer's live-object count.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstddef>

namespace platform_posix {

/// Adds one to / removes one from the live-object count.
void CountObjectBorn();
void CountObjectGone();

/// Counts its owner as live from construction to destruction. Copies count too.
class LiveObject {
 public:
  LiveObject() { CountObjectBorn(); }
  LiveObject(const LiveObject&) { CountObjectBorn(); }
  LiveObject& operator=(const LiveObject&) = default;
  ~LiveObject() { CountObjectGone(); }
};

}  // namespace platform_posix
