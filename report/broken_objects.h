// The objects that broke subtree rules, kept from the walks until the report writes them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "report/expectations.h"

/// The objects and rights that broke subtree rules, each with why, kept in the order found. Past
/// a buffer of 1 MiB they go to an unnamed temporary file, so that memory does not grow with
/// them; where no temporary file can be made or written, memory holds them: none is ever lost.
class BrokenObjects {
 public:
  BrokenObjects() = default;
  BrokenObjects(const BrokenObjects&) = delete;
  BrokenObjects& operator=(const BrokenObjects&) = delete;
  ~BrokenObjects();

  /// Keeps `object` (host bytes) as breaking `rule` (an index into the expectations) for `right`.
  void Add(std::size_t rule, std::string_view object, Right right, std::wstring_view why);

  /// Hands each object kept for `rule` to `each`, in the order added; the views are valid during
  /// the call. Throws ProcessShortage when the temporary file cannot be read back.
  void ForEach(std::size_t rule,
               const std::function<void(std::string_view object, Right right, std::wstring_view why)>& each);

 private:
  void Spill();

  std::string buffer_;             // records not yet in the file
  std::FILE* file_ = nullptr;      // records spilled, in order before buffer_'s
  std::size_t spilled_ = 0;        // the bytes of whole records the file holds
  bool spilling_ = true;           // false once a file could not be made or written
};
