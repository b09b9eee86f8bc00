#pragma once
// Checks of a Status for tests: success, or a failure of a given kind, with
// the detail in the message when the check fails.

#include <gtest/gtest.h>

#include "base/status.h"

namespace dalvex::testing_support {

template <typename Kind>
::testing::AssertionResult IsOk(const Status<Kind>& status) {
  if (status.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "failed (kind " << static_cast<int>(status.kind) << "): " << status.detail;
}

template <typename Kind>
::testing::AssertionResult FailedWith(const Status<Kind>& status, Kind kind) {
  if (status.kind == kind) return ::testing::AssertionSuccess() << status.detail;
  return ::testing::AssertionFailure() << "kind " << static_cast<int>(status.kind) << " not "
                                       << static_cast<int>(kind) << ": " << status.detail;
}

}  // namespace dalvex::testing_support
