#include "scan/rate_gate.h"

#include <algorithm>

namespace dalvex {

namespace {

using namespace std::chrono;

// After a throttled answer the pace is at most one request in this.
constexpr milliseconds kThrottledSpacing{100};
constexpr seconds kSlowestSpacing{5};
// Quiet this long, the pace doubles again (back to where it started).
constexpr seconds kRecovery{3};

RateGate::Clock::duration SpacingFor(double requestsPerSecond) {
  if (!(requestsPerSecond > 0)) return RateGate::Clock::duration::zero();
  return duration_cast<RateGate::Clock::duration>(duration<double>(1.0 / requestsPerSecond));
}

}  // namespace

RateGate::RateGate(double requestsPerSecond, GateClock& clock)
    : clock_(clock), base_(SpacingFor(requestsPerSecond)), spacing_(base_) {}

void RateGate::BeforeRequest() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) return;
  const Clock::time_point now = clock_.Now();
  if (spacing_ > base_ && now - lastThrottle_ > kRecovery) {
    spacing_ = std::max(base_, spacing_ / 2);
    lastThrottle_ = now;  // the next step after another quiet spell
  }
  const Clock::time_point slot = std::max({now, next_, pausedUntil_});
  next_ = slot + spacing_;
  // A pause that begins while this worker waits holds it too.
  for (;;) {
    if (stopped_) return;
    const Clock::time_point until = std::max(slot, pausedUntil_);
    if (clock_.Now() >= until) return;
    clock_.WaitUntil(lock, wake_, until);
  }
}

void RateGate::Throttled(milliseconds pause) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = clock_.Now();
    // Workers throttled together by one burst slow the pace once: a throttle
    // met while an earlier one's pause still holds only lengthens the pause.
    if (now >= pausedUntil_) {
      spacing_ = std::min<Clock::duration>(
          std::max<Clock::duration>(spacing_ * 2, kThrottledSpacing), kSlowestSpacing);
    }
    pausedUntil_ = std::max(pausedUntil_, now + pause);
    lastThrottle_ = now;
    ++throttles_;
  }
  // Workers already waiting for their slot wait on to the pause's end.
  wake_.notify_all();
}

void RateGate::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

std::size_t RateGate::ThrottleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return throttles_;
}

RateGate::Clock::duration RateGate::Spacing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return spacing_;
}

}  // namespace dalvex
