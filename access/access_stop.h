// Where access stops on the way to a path.
#pragma once

#include <optional>
#include <string_view>

#include <string>

#include "access/host_calls.h"

namespace engine {

/// Where access stops on the way to an object not reached, and the errno met there.
struct StopPoint {
  std::string path;
  int error = 0;
};

/// Walks `path` (host bytes, as the kernel reads it) from where the kernel starts it ("/", or
/// the working folder itself for a relative path) one segment at a time, links followed and "."
/// and ".." looked up as names, to the first segment that does not open (O_PATH). The point
/// named is a prefix of `path` as given ("." for the working folder): the segment that failed
/// when it is a link, whatever the error (the folder holding it was searched, and the link is
/// where the path went astray); else the last folder that opened when that folder could not be
/// searched or was not a folder; else the segment that failed. When every segment opens on its
/// own but the whole path failed with `whole_error` (0: it did not fail), the point is where the
/// kernel meets that error along the whole path: for ELOOP the first segment whose resolution
/// takes the links followed past the kernel's limit; for ENOTDIR (a trailing "/" after what is
/// no folder) the last segment; for any other error the whole path. A path of 4,096 bytes or
/// more that failed with ENAMETOOLONG is not walked (the kernel looks none of it up): the point
/// is the segment that holds its byte 4,096. None when nothing failed. Time and memory in
/// proportion to the path's length (and a few whole-path opens for ELOOP); at most two
/// descriptors held. Throws ProcessShortage.
std::optional<StopPoint> FindWhereAccessStops(HostCalls& calls, std::string_view path, int whole_error = 0);

}  // namespace engine
