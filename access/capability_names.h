// The names capabilities(7) gives the capabilities, by number.
#pragma once

#include <string_view>

namespace engine {

/// The name of capability number `bit` as capabilities(7) spells it ("CAP_CHOWN" for 0); empty
/// for a number that has no name here (one newer than this program).
std::string_view CapabilityName(unsigned bit);

}  // namespace engine
