/*
 * Keeps each object by appending its bytes to one shared string and storing a record of where they
 * sit; ForEach scans the records in order and cuts out those for the rule.
 */
#include "policy/broken_objects.h"

void BrokenObjects::Add(std::size_t rule, std::string_view object, Right right, std::wstring_view why) {
  auto known = why_numbers_.find(why);
  // A why seen before reuses its number; a new one is numbered by its index in whys_.
  if (known == why_numbers_.end()) {
    known = why_numbers_.emplace(std::wstring(why), whys_.size()).first;
    whys_.emplace_back(why);
  }
  records_.push_back({static_cast<std::uint32_t>(rule), static_cast<std::uint32_t>(known->second), objects_.size(),
                      object.size(), right});
  objects_.append(object);
}

void BrokenObjects::ForEach(
    std::size_t rule,
    const std::function<void(std::string_view object, Right right, std::wstring_view why)>& each) const {
  for (const Record& record : records_) {
    if (record.rule == rule) each(std::string_view(objects_).substr(record.at, record.size), record.right, whys_[record.why]);
  }
}
