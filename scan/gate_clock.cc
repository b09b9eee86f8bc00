/*
 * Backs GateClock with std::chrono::steady_clock, waiting through the condition variable's timed
 * wait, which may return early when woken.
 */
#include "scan/gate_clock.h"

namespace dalvex {

namespace {

class SteadyClock final : public GateClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 TimePoint until) override {
    wake.wait_until(lock, until);
  }
};

}  // namespace

GateClock& SteadyGateClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace dalvex
