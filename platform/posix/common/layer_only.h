// Included by every header of the layer's implementation for POSIX hosts. These headers are for
// the layer itself and its own tests and fuzzers; the program sees only the public headers in
// platform/, and the build refuses it anything else.
#pragma once

#ifndef STORAGE_PROBE_PLATFORM_LAYER
#error "platform/posix/ is the layer's implementation; the program includes only the headers in platform/"
#endif
