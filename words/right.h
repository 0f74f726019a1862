// The rights the script modes name: in a policy's lines, a scan's --only, a report and a baseline.
#pragma once

/// One right an object can be tried for.
enum class Right { kRead, kList, kWrite };
