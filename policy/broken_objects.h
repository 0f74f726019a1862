// The objects that broke subtree rules, kept from the walks until the report writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "policy/expectations.h"

/// The objects and rights that broke subtree rules, each with why, kept in the order found, in
/// memory only (nothing is written to any file system the probe is judging). Each holds its
/// object's bytes and a few numbers: the whys, few and long, are kept once each.
class BrokenObjects {
 public:
  /// Keeps `object` (host bytes) as breaking `rule` (an index into the expectations) for `right`.
  void Add(std::size_t rule, std::string_view object, Right right, std::wstring_view why);

  /// Hands each object kept for `rule` to `each`, in the order added; the views are valid during
  /// the call.
  void ForEach(std::size_t rule,
               const std::function<void(std::string_view object, Right right, std::wstring_view why)>& each) const;

 private:
  // One object that broke a rule: its bytes are objects_[at, at + size).
  struct Record {
    std::uint32_t rule, why;
    std::size_t at, size;
    Right right;
  };

  std::vector<Record> records_;
  std::string objects_;                       // every object's bytes, one after another
  std::vector<std::wstring> whys_;            // each why once, by its number
  std::map<std::wstring, std::size_t, std::less<>> why_numbers_;
};
