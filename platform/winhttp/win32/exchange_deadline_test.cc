/*
 * Drives ExchangeDeadlines with fixed time points one hour past the steady clock's epoch, so no
 * test waits on the real clock: the deadline is twice the longest phase limit from the send, a
 * closed request is forgotten, the system defaults apply until limits are set, no positive limit
 * means no deadline, and a broken mark counts as passed.
 */
#include "platform/winhttp/win32/exchange_deadline.h"

#include <gtest/gtest.h>

namespace dalvex::platform::winhttp {
namespace {

using std::chrono::milliseconds;

TEST(ExchangeDeadlinesTest, TwiceTheLongestPhaseCountedFromTheSend) {
  ExchangeDeadlines deadlines;
  int request = 0;
  const auto sent = ExchangeDeadlines::Clock::time_point(std::chrono::hours(1));
  deadlines.SetTimeouts(&request, 5000, 5000, 5000, 5000);
  // A request that was never sent has no deadline yet, so even 20 s in it has not passed.
  EXPECT_FALSE(deadlines.Passed(&request, sent + milliseconds(20000)));  // not sent yet
  deadlines.Sent(&request, sent);
  EXPECT_FALSE(deadlines.Passed(&request, sent + milliseconds(10000)));
  // All four limits are 5000 ms, so the deadline is 2 × 5000 = 10000 ms after the send; exactly
  // 10000 ms is still within it.
  EXPECT_TRUE(deadlines.Passed(&request, sent + milliseconds(10001)));
  deadlines.Closed(&request);
  EXPECT_FALSE(deadlines.Passed(&request, sent + milliseconds(60000)));
}

TEST(ExchangeDeadlinesTest, DefaultsAndNoLimit) {
  ExchangeDeadlines deadlines;
  int withDefaults = 0;
  int unlimited = 0;
  const auto sent = ExchangeDeadlines::Clock::time_point(std::chrono::hours(1));
  deadlines.Sent(&withDefaults, sent);  // the system's 60 s connect limit
  // The default longest phase of 60000 ms gives 120000 ms.
  EXPECT_FALSE(deadlines.Passed(&withDefaults, sent + milliseconds(120000)));
  EXPECT_TRUE(deadlines.Passed(&withDefaults, sent + milliseconds(120001)));
  // Limits of 0 and -1 both mean none, so nothing bounds the exchange.
  deadlines.SetTimeouts(&unlimited, 0, -1, 0, 0);
  deadlines.Sent(&unlimited, sent);
  EXPECT_FALSE(deadlines.Passed(&unlimited, sent + std::chrono::hours(10)));
}

TEST(ExchangeDeadlinesTest, ABrokenTransferHasPassedAtOnce) {
  ExchangeDeadlines deadlines;
  int request = 0;
  const auto sent = ExchangeDeadlines::Clock::time_point(std::chrono::hours(1));
  deadlines.Sent(&request, sent);
  deadlines.MarkBroken(&request);
  EXPECT_TRUE(deadlines.Passed(&request, sent));
}

}  // namespace
}  // namespace dalvex::platform::winhttp
