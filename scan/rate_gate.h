#pragma once
// The scan's politeness, shared by all its workers: at most `rate` requests
// a second overall, spaced evenly; a throttled answer stops every worker for
// its pause and halves the pace (once for throttles that come together),
// which comes back step by step once the service has been quiet for a while. Safe to use from many
// threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "query/polite_wait.h"
#include "scan/gate_clock.h"

namespace dalvex {

class RateGate final : public RequestGate {
 public:
  using Clock = std::chrono::steady_clock;

  // `requestsPerSecond` 0 or less: no cap until the service throttles. The
  // gate keeps `clock`'s time (tests move it by hand).
  explicit RateGate(double requestsPerSecond, GateClock& clock = SteadyGateClock());

  void BeforeRequest() override;
  void Throttled(std::chrono::milliseconds pause) override;

  // Wakes every waiting worker; from now on BeforeRequest returns at once.
  void Stop();

  std::size_t ThrottleCount() const;
  // The spacing between requests now (zero while uncapped).
  Clock::duration Spacing() const;

 private:
  GateClock& clock_;
  const Clock::duration base_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Clock::duration spacing_;
  Clock::time_point next_{};
  Clock::time_point pausedUntil_{};
  Clock::time_point lastThrottle_{};
  std::size_t throttles_ = 0;
  bool stopped_ = false;
};

}  // namespace dalvex
