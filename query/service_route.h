#pragma once
// How the requests of one call reach the fund-data service: through which
// proxy, and whether to go on asking a service that has stopped answering.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "web/fetch_status.h"

namespace dalvex {

// Ends a call's waiting on a dead service: once two requests in a row found
// no server or stalled until their time-out, every later request of the
// call fails at once with that cause instead of waiting out its own
// time-out. Any answer from the service starts the count again. Safe to
// share between threads (the market scan's workers).
class DeadServiceBreaker {
 public:
  static constexpr int kSilentRequestsToTrip = 2;

  // The status a request fails with at once, when the service was found
  // dead; nothing while requests may still go.
  std::optional<FetchStatus> Refusal() const;
  // A request's outcome.
  void Record(const FetchStatus& status);

 private:
  mutable std::mutex mutex_;
  int silentInARow_ = 0;
  FetchStatus lastSilent_;
};

struct ServiceRoute {
  // The proxy the user named ("host:port", ASCII); empty: the one the
  // system's settings name for each URL, or none.
  std::string proxy;
  // Shared by the requests of one call; none: every request goes.
  std::shared_ptr<DeadServiceBreaker> breaker;
};

}  // namespace dalvex
