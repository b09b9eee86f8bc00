#pragma once
// A class factory that always fails with `result`, for tests of failing
// creation: put in place of a ProgID with platform::com::ScopedClassOverride.

#include <cstdint>

#include "platform/automation/class_registry.h"

namespace dalvex::testing_support {

inline platform::com::ClassFactory FailingFactory(
    platform::com::HResult result = platform::com::kClassNotRegistered) {
  return [result](std::uint32_t, platform::com::Dispatch**) { return result; };
}

}  // namespace dalvex::testing_support
