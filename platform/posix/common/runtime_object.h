// The base of every object the layer hands out: identity and counting from the one base, and
// membership in the live-object count.
#pragma once

#include "platform/posix/common/layer_only.h"

#include "platform/implements.h"
#include "platform/posix/common/live_object.h"

namespace platform_posix {

/// Implements `Interfaces...` (see Implements) and counts the object as live from its
/// construction to its destruction.
template <class... Interfaces>
class RuntimeObject : public Implements<Interfaces...> {
 protected:
  RuntimeObject() = default;
  ~RuntimeObject() override = default;

 private:
  LiveObject live_;
};

}  // namespace platform_posix
