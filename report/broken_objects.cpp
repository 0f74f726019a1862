#include "report/broken_objects.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "access/errors.h"

namespace {

constexpr std::size_t kBuffered = 1 << 20;

// A record: its rule, right, the sizes of its object (bytes) and why (wide units), then both.
struct Header {
  std::uint64_t rule;
  std::uint64_t right;
  std::uint64_t object_size;
  std::uint64_t why_size;
};

engine::ProcessShortage CannotReadBack() {
  return engine::ProcessShortage("cannot read back what broke a policy", errno != 0 ? errno : EIO);
}

void Append(std::string& to, const void* bytes, std::size_t size) {
  to.append(static_cast<const char*>(bytes), size);
}

}  // namespace

BrokenObjects::~BrokenObjects() {
  if (file_) std::fclose(file_);
}

void BrokenObjects::Add(std::size_t rule, std::string_view object, Right right, std::wstring_view why) {
  const Header header{rule, static_cast<std::uint64_t>(right), object.size(), why.size()};
  Append(buffer_, &header, sizeof header);
  Append(buffer_, object.data(), object.size());
  Append(buffer_, why.data(), why.size() * sizeof(wchar_t));
  if (buffer_.size() >= kBuffered && spilling_) Spill();
}

// Moves the buffer to the end of what the file holds, making it first; on any failure the buffer,
// whole, stays in memory with everything after it, and the file is read back only as far as it held.
void BrokenObjects::Spill() {
  if (!file_) file_ = std::tmpfile();
  if (!file_) {
    spilling_ = false;
    return;
  }
  if (std::fseek(file_, static_cast<long>(spilled_), SEEK_SET) != 0 ||
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0) {
    spilling_ = false;  // whatever reached the file past `spilled_` is never read back
    std::clearerr(file_);
    return;
  }
  spilled_ += buffer_.size();
  buffer_.clear();
}

void BrokenObjects::ForEach(
    std::size_t rule, const std::function<void(std::string_view object, Right right, std::wstring_view why)>& each) {
  std::string object;
  std::wstring why;
  const auto hand = [&](const Header& header) {
    if (header.rule == rule) each(object, static_cast<Right>(header.right), why);
  };
  if (file_) {
    std::rewind(file_);
    std::size_t at = 0;
    while (at < spilled_) {
      Header header;
      if (std::fread(&header, sizeof header, 1, file_) != 1) throw CannotReadBack();
      object.resize(header.object_size);
      why.resize(header.why_size);
      if (std::fread(object.data(), 1, object.size(), file_) != object.size() ||
          std::fread(why.data(), sizeof(wchar_t), why.size(), file_) != why.size()) {
        throw CannotReadBack();
      }
      at += sizeof header + object.size() + why.size() * sizeof(wchar_t);
      hand(header);
    }
  }
  for (std::size_t at = 0; at < buffer_.size();) {
    Header header;
    std::memcpy(&header, buffer_.data() + at, sizeof header);
    at += sizeof header;
    object.assign(buffer_, at, header.object_size);
    at += header.object_size;
    why.resize(header.why_size);  // copied: a record starts at any byte, and wide units need their alignment
    std::memcpy(why.data(), buffer_.data() + at, header.why_size * sizeof(wchar_t));
    at += header.why_size * sizeof(wchar_t);
    hand(header);
  }
}
