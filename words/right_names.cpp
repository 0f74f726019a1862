/*
 * Matches a name exactly against each entry of kRightNames, in order.
 */
#include "words/right_names.h"

std::optional<Right> ParseRight(std::string_view name) {
  for (const Right right : kRights) {
    if (name == kRightNames[static_cast<std::size_t>(right)].view()) return right;
  }
  return std::nullopt;
}
