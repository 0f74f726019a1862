// Where an object's path stands in a scan's walk: which path given it is under, and which of two
// comes first.
#pragma once

#include <cstddef>
#include <string_view>

/// Whether a scan of the path given `top` writes an object at `depth` as `path`: the top as
/// given, then "/" (none after a top that ends with "/") and `depth` names, one "/" between each.
bool IsUnderTop(std::string_view path, std::size_t depth, std::string_view top);

/// Whether the scan of one path given walks `a` before `b`: depth-first, a folder before its
/// contents, each folder's entries by the bytes of their names. That is the order of the paths'
/// bytes with "/" below every other byte, so that a folder's contents come before the next name
/// that merely starts with its own ("a/x" before "a-b").
bool WalksBefore(std::string_view a, std::string_view b);
