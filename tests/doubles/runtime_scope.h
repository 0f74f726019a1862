// Keeps the runtime initialised for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include "platform/runtime_core.h"

/// RoInitialize on construction, RoUninitialize (which joins the layer's worker) on destruction.
class RuntimeScope {
 public:
  RuntimeScope() { EXPECT_TRUE(SUCCEEDED(RoInitialize(RO_INIT_MULTITHREADED))); }
  ~RuntimeScope() { RoUninitialize(); }
  RuntimeScope(const RuntimeScope&) = delete;
  RuntimeScope& operator=(const RuntimeScope&) = delete;
};
