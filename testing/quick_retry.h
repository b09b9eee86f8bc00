#pragma once
// A retry policy for tests: the same shape as the program's (three growing
// pauses after a throttled answer, one pause before retrying a failed
// transfer), in milliseconds rather than seconds, so a test of a service
// that refuses or fails does not wait for seconds.

#include <chrono>

#include "query/polite_wait.h"
#include "query/query_session.h"
#include "text/text_types.h"

namespace dalvex::testing_support {

inline RetryPolicy QuickRetryPolicy() {
  using std::chrono::milliseconds;
  RetryPolicy policy;
  policy.throttlePauses = {milliseconds(20), milliseconds(40), milliseconds(80)};
  policy.failurePause = milliseconds(5);
  return policy;
}

// A session against every path of `base`, with the quick retry policy.
inline QuerySession QuickSession(const Text& base) {
  QuerySession session;
  session.service = FundServiceAt(base);
  session.retry = QuickRetryPolicy();
  return session;
}

}  // namespace dalvex::testing_support
