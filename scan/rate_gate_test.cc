#include "scan/rate_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace dalvex {
namespace {

using namespace std::chrono;
using Duration = GateClock::Duration;
using TimePoint = GateClock::TimePoint;

// A clock moved by the test: it stands still until the test moves it, and
// knows the deadlines its waiters wait for, so the test can move it to the
// next one once every worker waits (a small discrete-event simulation).
class ManualGateClock final : public GateClock {
 public:
  TimePoint Now() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 TimePoint until) override {
    {
      std::lock_guard<std::mutex> mine(mutex_);
      deadlines_.insert(until);
    }
    // A short real wait, then the gate looks at this clock again: the clock
    // moves in another thread without the gate's lock, so a notification
    // alone could be missed.
    wake.wait_for(lock, milliseconds(1));
    std::lock_guard<std::mutex> mine(mutex_);
    deadlines_.erase(deadlines_.find(until));
  }
  std::size_t Waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deadlines_.size();
  }
  // Moves the time to the earliest deadline a waiter waits for (never back).
  void AdvanceToNextDeadline() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!deadlines_.empty()) now_ = std::max(now_, *deadlines_.begin());
  }

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  std::multiset<TimePoint> deadlines_;
};

// Runs `threads` workers that each pass the gate `each` times, moving the
// clock to the next deadline whenever every unfinished worker waits; the
// clock's times of the passes, from its start, in order.
std::vector<Duration> PassAll(RateGate& gate, ManualGateClock& clock, int threads, int each) {
  std::mutex passesMutex;
  std::vector<Duration> passes;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < each; ++i) {
        gate.BeforeRequest();
        std::lock_guard<std::mutex> lock(passesMutex);
        passes.push_back(clock.Now() - TimePoint{});
      }
      ++finished;
    });
  }
  while (finished.load() < threads) {
    const auto live = static_cast<std::size_t>(threads - finished.load());
    if (clock.Waiting() >= live) clock.AdvanceToNextDeadline();
    std::this_thread::yield();
  }
  for (std::thread& worker : workers) worker.join();
  std::sort(passes.begin(), passes.end());
  return passes;
}

TEST(RateGate, SpacesRequestsOverAllWorkersAtTheRate) {
  ManualGateClock clock;
  RateGate gate(100.0, clock);  // 10 ms apart
  // 4 workers x 10 = 40 requests: the first goes at once, then one every
  // 10 ms. A pass is seen a little after it happened (the clock may have
  // moved on before the worker looks at it), never before: the i-th pass
  // comes no earlier than i x 10 ms, and the clock, which only ever moves
  // to a waiter's slot, ends on the last slot, 390 ms.
  const std::vector<Duration> passes = PassAll(gate, clock, 4, 10);
  ASSERT_EQ(passes.size(), 40u);
  for (std::size_t i = 0; i < passes.size(); ++i) {
    EXPECT_GE(passes[i], milliseconds(10) * static_cast<int>(i)) << i;
  }
  EXPECT_EQ(clock.Now() - TimePoint{}, milliseconds(390));
}

TEST(RateGate, WithoutACapNobodyWaits) {
  ManualGateClock clock;
  RateGate gate(0.0, clock);
  const std::vector<Duration> passes = PassAll(gate, clock, 4, 200);
  ASSERT_EQ(passes.size(), 800u);
  EXPECT_EQ(passes.back(), Duration::zero());  // the clock never had to move
  EXPECT_EQ(gate.Spacing(), Duration::zero());
}

TEST(RateGate, AThrottledAnswerHoldsEveryWorkerAndSlowsThePace) {
  ManualGateClock clock;
  RateGate gate(0.0, clock);
  gate.Throttled(milliseconds(200));
  EXPECT_EQ(gate.ThrottleCount(), 1u);
  EXPECT_EQ(gate.Spacing(), milliseconds(100));
  // Three workers, one request each: all wait out the pause, then go one
  // spacing apart.
  const std::vector<Duration> passes = PassAll(gate, clock, 3, 1);
  ASSERT_EQ(passes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GE(passes[i], milliseconds(200) + milliseconds(100) * static_cast<int>(i)) << i;
  }
  EXPECT_EQ(clock.Now() - TimePoint{}, milliseconds(400));
  // Another throttle after the pause halves the pace again; one that comes
  // while a pause holds does not.
  gate.Throttled(milliseconds(300));
  EXPECT_EQ(gate.Spacing(), milliseconds(200));
  gate.Throttled(milliseconds(300));
  EXPECT_EQ(gate.Spacing(), milliseconds(200));
}

TEST(RateGate, APauseReachesWorkersAlreadyWaiting) {
  ManualGateClock clock;
  RateGate gate(20.0, clock);  // 50 ms apart
  gate.BeforeRequest();        // at 0
  std::atomic<bool> passed{false};
  std::thread waiting([&] {
    gate.BeforeRequest();  // its slot is 50 ms away
    passed = true;
  });
  while (clock.Waiting() < 1) std::this_thread::yield();
  gate.Throttled(milliseconds(300));  // at 0, while it waits
  while (!passed.load()) {
    if (clock.Waiting() >= 1) clock.AdvanceToNextDeadline();
    std::this_thread::yield();
  }
  waiting.join();
  EXPECT_EQ(clock.Now() - TimePoint{}, milliseconds(300));
}

TEST(RateGate, StopReleasesEveryWaiterWithoutTheClockMoving) {
  ManualGateClock clock;
  RateGate gate(0.0, clock);
  gate.Throttled(milliseconds(60'000));
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) workers.emplace_back([&] { gate.BeforeRequest(); });
  while (clock.Waiting() < 3) std::this_thread::yield();
  gate.Stop();
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(clock.Now(), TimePoint{});
  gate.BeforeRequest();  // returns at once after Stop
}

}  // namespace
}  // namespace dalvex
