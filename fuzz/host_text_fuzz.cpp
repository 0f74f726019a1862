// Any bytes convert to wide text and back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/posix/common/host_text.h"

// Aborts unless every byte sequence survives conversion to wide text and back, including when the
// reverse conversion returns no value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring wide = platform_posix::WideFromHostBytes(bytes);
  const std::optional<std::string> back = platform_posix::HostBytesFromWide(wide);
  if (!back || *back != bytes) std::abort();
  return 0;
}
