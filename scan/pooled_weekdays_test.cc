#include "scan/pooled_weekdays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace dalvex {
namespace {

// 1970-01-05 was a Monday: day numbers 4 + 7w + k are weekday k of week w.
constexpr std::int32_t kFirstMonday = 4;

HistoryDay Day(std::int32_t dayNumber, bool rise) {
  HistoryDay day = DayOfNumber(dayNumber);
  day.rise = rise;
  day.fall = !rise;
  return day;
}

bool Covers(const ShareInterval& interval, double value) {
  return interval.low <= value && value <= interval.high;
}

// Copies of one fund move exactly together: they add no information about
// the weekday, so the interval must not narrow, while the share's counts
// grow with every copy.
TEST(PooledWeekdays, FundsThatMoveTogetherDoNotNarrowTheInterval) {
  std::mt19937_64 random(7);
  std::bernoulli_distribution rises(0.55);
  HistoryDays days;
  for (std::int32_t week = 0; week < 80; ++week) {
    for (std::int32_t k = 0; k < 5; ++k)
      days.push_back(Day(kFirstMonday + 7 * week + k, rises(random)));
  }
  PooledWeekdays one;
  one.Add(days);
  PooledWeekdays twenty;
  for (int copy = 0; copy < 20; ++copy) twenty.Add(days);

  const auto alone = one.Intervals();
  const auto copies = twenty.Intervals();
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(twenty.Rises(i), 20 * one.Rises(i)) << i;
    EXPECT_EQ(twenty.Dates(i), 80) << i;
    EXPECT_NEAR(copies[i].low, alone[i].low, 1e-12) << i;
    EXPECT_NEAR(copies[i].high, alone[i].high, 1e-12) << i;
    // Counted as independent, the same days would look twenty times as sure.
    const ShareInterval naive = WilsonInterval(twenty.Rises(i), twenty.Rises(i) + twenty.Falls(i));
    EXPECT_LT(naive.high - naive.low, 0.5 * (copies[i].high - copies[i].low)) << i;
  }
}

TEST(PooledWeekdays, WeekendDaysAndUncountedDaysCountNowhereAndOneDateSpansEverything) {
  PooledWeekdays pooled;
  HistoryDay saturday = Day(kFirstMonday + 5, true);
  HistoryDay unmarked = Day(kFirstMonday + 1, true);
  unmarked.rise = false;
  pooled.Add({Day(kFirstMonday, true), Day(kFirstMonday, false), saturday, unmarked});
  EXPECT_EQ(pooled.Rises(0), 1);
  EXPECT_EQ(pooled.Falls(0), 1);
  EXPECT_EQ(pooled.Rises(1) + pooled.Falls(1), 0);
  const auto intervals = pooled.Intervals();
  EXPECT_EQ(intervals[0].low, 0.0);
  EXPECT_EQ(intervals[0].high, 1.0);
  EXPECT_TRUE(std::isnan(intervals[1].low));
}

// Markets without any weekday effect in which every fund follows the day's
// market move: fund f rises on date d when rho * m_d + sqrt(1 - rho^2) * e_fd
// exceeds a threshold, so every weekday's true rise share is the same known
// probability. The date-clustered 95% interval must cover it in about 95%
// of markets; the interval that treats fund-days as independent covers it
// far less often.
TEST(PooledWeekdays, IntervalCoversTheTrueShareWhenFundsShareTheMarketMove) {
  constexpr int kMarkets = 200;
  constexpr int kFunds = 40;
  constexpr int kWeeks = 80;
  constexpr double kRho = 0.7;
  constexpr double kThreshold = -0.1;
  // P(N(0, 1) > -0.1)
  const double trueShare = 0.5 * std::erfc(kThreshold / std::sqrt(2.0));
  std::mt19937_64 random(20261213);
  std::normal_distribution<double> normal;
  int covered = 0;
  int naiveCovered = 0;
  int intervals = 0;
  for (int market = 0; market < kMarkets; ++market) {
    std::vector<double> move(kWeeks * 5);
    for (double& m : move) m = normal(random);
    PooledWeekdays pooled;
    for (int fund = 0; fund < kFunds; ++fund) {
      HistoryDays days;
      days.reserve(move.size());
      for (int week = 0; week < kWeeks; ++week) {
        for (int k = 0; k < 5; ++k) {
          const double own = normal(random);
          const double x = kRho * move[static_cast<std::size_t>(week * 5 + k)] +
                           std::sqrt(1 - kRho * kRho) * own;
          days.push_back(Day(kFirstMonday + 7 * week + k, x > kThreshold));
        }
      }
      pooled.Add(days);
    }
    const auto found = pooled.Intervals();
    for (std::size_t i = 0; i < 5; ++i) {
      ++intervals;
      if (Covers(found[i], trueShare)) ++covered;
      const std::int64_t total = pooled.Rises(i) + pooled.Falls(i);
      if (Covers(WilsonInterval(pooled.Rises(i), total), trueShare)) ++naiveCovered;
    }
  }
  const double coverage = static_cast<double>(covered) / intervals;
  const double naiveCoverage = static_cast<double>(naiveCovered) / intervals;
  RecordProperty("coverage", std::to_string(coverage));
  RecordProperty("naive_coverage", std::to_string(naiveCoverage));
  std::printf("date-clustered coverage %.3f, fund-days-as-independent coverage %.3f over %d\n",
              coverage, naiveCoverage, intervals);
  EXPECT_GE(coverage, 0.92);
  EXPECT_LE(coverage, 0.98);
  EXPECT_LT(naiveCoverage, 0.6);
}

}  // namespace
}  // namespace dalvex
