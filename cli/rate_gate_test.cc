#include "cli/rate_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace dalvex {
namespace {

using namespace std::chrono;
using Clock = steady_clock;

// Runs `threads` workers that each pass the gate `each` times; returns how
// long all of them took.
Clock::duration PassAll(RateGate& gate, int threads, int each) {
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < each; ++i) gate.BeforeRequest();
    });
  }
  for (std::thread& worker : workers) worker.join();
  return Clock::now() - start;
}

TEST(RateGate, SpacesRequestsOverAllWorkersAtTheRate) {
  RateGate gate(100.0);  // 10 ms apart
  // 4 workers x 10 = 40 requests: the first goes at once, 39 spacings follow.
  const Clock::duration took = PassAll(gate, 4, 10);
  EXPECT_GE(took, milliseconds(385));
  EXPECT_LT(took, milliseconds(1500));
}

TEST(RateGate, WithoutACapNobodyWaits) {
  RateGate gate(0.0);
  EXPECT_LT(PassAll(gate, 4, 200), milliseconds(300));
  EXPECT_EQ(gate.Spacing(), Clock::duration::zero());
}

TEST(RateGate, AThrottledAnswerHoldsEveryWorkerAndSlowsThePace) {
  RateGate gate(0.0);
  gate.Throttled(milliseconds(200));
  EXPECT_EQ(gate.ThrottleCount(), 1u);
  EXPECT_GE(gate.Spacing(), milliseconds(100));
  // Three workers, one request each: all wait out the pause, then go one
  // spacing apart.
  const Clock::duration took = PassAll(gate, 3, 1);
  EXPECT_GE(took, milliseconds(195 + 2 * 100));
  // Another throttle after the pause halves the pace again; one that comes
  // while a pause holds does not.
  gate.Throttled(milliseconds(300));
  EXPECT_GE(gate.Spacing(), milliseconds(200));
  gate.Throttled(milliseconds(300));
  EXPECT_LT(gate.Spacing(), milliseconds(400));
}

TEST(RateGate, APauseReachesWorkersAlreadyWaiting) {
  RateGate gate(20.0);  // 50 ms apart
  gate.BeforeRequest();
  std::atomic<bool> passed{false};
  const Clock::time_point start = Clock::now();
  std::thread waiting([&] {
    gate.BeforeRequest();  // its slot is 50 ms away
    passed = true;
  });
  std::this_thread::sleep_for(milliseconds(10));
  gate.Throttled(milliseconds(300));
  waiting.join();
  EXPECT_TRUE(passed);
  EXPECT_GE(Clock::now() - start, milliseconds(300));
}

TEST(RateGate, StopReleasesEveryWaiterAtOnce) {
  RateGate gate(0.0);
  gate.Throttled(milliseconds(60'000));
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) workers.emplace_back([&] { gate.BeforeRequest(); });
  std::this_thread::sleep_for(milliseconds(20));
  const Clock::time_point start = Clock::now();
  gate.Stop();
  for (std::thread& worker : workers) worker.join();
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  gate.BeforeRequest();  // returns at once after Stop
}

}  // namespace
}  // namespace dalvex
