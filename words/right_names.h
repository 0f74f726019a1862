// The names of the rights, as every script mode writes and reads them: in a policy's lines,
// --only's argument, a report's "access" and a scan's "only", a baseline, and --compare's lines.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "words/ascii_word.h"
#include "words/right.h"

/// Every right, in the order the program lists them: read, list, write.
inline constexpr std::array<Right, 3> kRights = {Right::kRead, Right::kList, Right::kWrite};

/// The one spelling of each right's name, indexed by the right's value.
inline constexpr AsciiWord<6> kRightNames[] = {"read", "list", "write"};

static_assert(static_cast<std::size_t>(Right::kRead) == 0 && static_cast<std::size_t>(Right::kList) == 1 &&
                  static_cast<std::size_t>(Right::kWrite) == 2,
              "kRightNames is indexed by a right's value");

/// The name of `right`: "read", "list" or "write".
constexpr const char* RightName(Right right) { return kRightNames[static_cast<std::size_t>(right)].bytes(); }

/// The same name as wide text: L"read", L"list" or L"write".
constexpr const wchar_t* WideRightName(Right right) {
  return kRightNames[static_cast<std::size_t>(right)].wide();
}

/// The right `name` names, exactly as RightName spells it (case and all); none for any other
/// text, the empty one included.
std::optional<Right> ParseRight(std::string_view name);

