#pragma once
// The time the rate gate keeps: the steady clock in the program, a clock a
// test moves by hand in the gate's tests, so they check the gate's spacing
// and pauses to the microsecond without sleeping or depending on how fast
// the machine runs.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dalvex {

class GateClock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~GateClock() = default;
  virtual TimePoint Now() const = 0;
  // Waits on `wake` (with `lock` held on entry and exit) until `until` has
  // come by this clock, or until woken; the caller checks again either way.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         TimePoint until) = 0;
};

// std::chrono::steady_clock, waiting with the condition variable's own
// timed wait.
GateClock& SteadyGateClock();

}  // namespace dalvex
