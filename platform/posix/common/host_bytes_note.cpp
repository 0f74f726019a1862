#include "platform/posix/common/host_bytes_note.h"

#include <atomic>

namespace platform_posix {
namespace {

// The published note: set once its text is whole and cleared before the text goes, so a note
// read here was live when it was read.
std::atomic<const HostBytesNote*> published{nullptr};

}  // namespace

void PublishHostBytesNote(const HostBytesNote* note) { published.store(note, std::memory_order_release); }

void WithdrawHostBytesNote(const HostBytesNote* note) {
  published.compare_exchange_strong(note, nullptr, std::memory_order_acq_rel);
}

std::optional<std::string_view> HostBytesOfText(std::wstring_view text) {
  const HostBytesNote* note = published.load(std::memory_order_acquire);
  // Compared as addresses before the note is read: only a text at the very place of the note's
  // text, which the caller holds, shows that the note is still live (it was when read, and
  // nothing else can be at that place while the caller's text is).
  if (!note || reinterpret_cast<std::uintptr_t>(text.data()) != reinterpret_cast<std::uintptr_t>(note + 1)) {
    return std::nullopt;
  }
  if (text.size() != note->units) return std::nullopt;
  return std::string_view(note->bytes, note->size);
}

}  // namespace platform_posix
