/*
 * Keeps broken-rule records in one byte string. Each record is a 13-byte head (rule, why index,
 * object size, right) followed by the object's bytes. Each distinct why text is stored once and
 * referred to by index. ForEach walks the records from the start, reading each head to either skip
 * its object or hand it out.
 */
#include "report/broken_objects.h"

#include <cstdint>
#include <cstring>

namespace {

// A record's head; its object's bytes follow it.
struct Header {
  std::uint32_t rule;
  std::uint32_t why;
  std::uint32_t object_size;
  std::uint8_t right;
};

// Thirteen rather than sizeof(Header), which padding makes larger; this is why the fields are
// copied one by one.
constexpr std::size_t kHeaderSize = 4 + 4 + 4 + 1;

}  // namespace

void BrokenObjects::Add(std::size_t rule, std::string_view object, Right right, std::wstring_view why) {
  // A repeated why text reuses the number it was first given; for example, the third distinct text
  // gets 2.
  auto known = why_numbers_.find(why);
  if (known == why_numbers_.end()) {
    known = why_numbers_.emplace(std::wstring(why), whys_.size()).first;
    whys_.emplace_back(why);
  }
  const Header header{static_cast<std::uint32_t>(rule), static_cast<std::uint32_t>(known->second),
                      static_cast<std::uint32_t>(object.size()), static_cast<std::uint8_t>(right)};
  char head[kHeaderSize];
  std::memcpy(head, &header.rule, 4);
  std::memcpy(head + 4, &header.why, 4);
  std::memcpy(head + 8, &header.object_size, 4);
  head[12] = static_cast<char>(header.right);
  records_.append(head, kHeaderSize);
  records_.append(object);
}

void BrokenObjects::ForEach(
    std::size_t rule,
    const std::function<void(std::string_view object, Right right, std::wstring_view why)>& each) const {
  for (std::size_t at = 0; at < records_.size();) {
    Header header;
    std::memcpy(&header.rule, records_.data() + at, 4);
    std::memcpy(&header.why, records_.data() + at + 4, 4);
    std::memcpy(&header.object_size, records_.data() + at + 8, 4);
    header.right = static_cast<std::uint8_t>(records_[at + 12]);
    at += kHeaderSize;
    if (header.rule == rule) {
      each(std::string_view(records_).substr(at, header.object_size), static_cast<Right>(header.right),
           whys_[header.why]);
    }
    at += header.object_size;
  }
}
