// The note that lets standard output write a text made from host bytes (a listing's line) as
// those bytes, instead of encoding the text again: one note at a time, the newest, is published.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform_posix {

/// What a text made from host bytes keeps about itself: the bytes its units decode from, unit by
/// unit as WideFromHostBytes decodes, and its length. Its maker places it right before the
/// text's first unit, which is how a text is matched to it without reading it.
struct HostBytesNote {
  const char* bytes;
  std::uint32_t size;   ///< bytes
  std::uint32_t units;  ///< units of the text
};

/// Makes `note` the one HostBytesOfText answers for, in place of any other. Call once its text
/// and bytes are whole.
void PublishHostBytesNote(const HostBytesNote* note);

/// Withdraws `note` when it is the one published. Call before its text or bytes go.
void WithdrawHostBytesNote(const HostBytesNote* note);

/// The bytes of the published note when `text` is exactly its text (the very units right after
/// it, all of them); none otherwise, also for equal text elsewhere. Valid while that text lives,
/// which the caller ensures by holding `text` for the call. Any thread: notes published on
/// others at the same time only make it answer none more often.
std::optional<std::string_view> HostBytesOfText(std::wstring_view text);

}  // namespace platform_posix
