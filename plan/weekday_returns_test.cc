#include "plan/weekday_returns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

#include "testing/synthetic_fund.h"

namespace dalvex {
namespace {

using testing_support::MakeSyntheticDays;
using testing_support::SyntheticFund;

constexpr std::int32_t kMonday = 18631;  // 2021-01-04

HistoryDays Weeks(const std::vector<std::array<double, 5>>& weeks) {
  HistoryDays days;
  for (std::size_t k = 0; k < weeks.size(); ++k) {
    for (int w = 0; w < 5; ++w) {
      HistoryDay day = DayOfNumber(kMonday + static_cast<std::int32_t>(7 * k) + w);
      day.changePercent = weeks[k][w];
      days.push_back(day);
    }
  }
  return days;
}

TEST(WeekdayReturns, KruskalWallisOfAWorkedExample) {
  // Ranks 1-2 on Mondays ... 9-10 on Fridays, then the same again.
  // H = 12 / (N (N + 1)) x sum(R^2 / n) - 3 (N + 1).
  const HistoryDays days = Weeks({{1, 3, 5, 7, 9}, {2, 4, 6, 8, 10}, {1.5, 3.5, 5.5, 7.5, 9.5}});
  const WeekdayReturns returns = ComputeWeekdayReturns(days);
  // Ranks: Monday 1, 2, 3 ... Friday 13, 14, 15: sums 6, 15, 24, 33, 42.
  const double h = 12.0 / (15 * 16) * (36 + 225 + 576 + 1089 + 1764) / 3.0 - 3 * 16;
  EXPECT_NEAR(returns.kruskalWallis, h, 1e-9);
  EXPECT_NEAR(returns.meanPercent[4], 9.5, 1e-12);
  EXPECT_EQ(returns.days[0], 3);
  // Tied ranks share their mean and the statistic is corrected for them:
  // every change equal leaves nothing to rank.
  EXPECT_TRUE(
      std::isnan(ComputeWeekdayReturns(Weeks({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}))
                     .kruskalWallis));
}

TEST(WeekdayReturns, WithoutDaysOrWithoutAWeekdayThereIsNoTest) {
  EXPECT_TRUE(std::isnan(ComputeWeekdayReturns({}).waldPValue));
  HistoryDays noFridays = MakeSyntheticDays({16440, 500, 0.0, 1.0, -1, 0, 0.0, 2});
  std::erase_if(noFridays, [](const HistoryDay& day) { return day.weekdayIndex == 4; });
  const WeekdayReturns returns = ComputeWeekdayReturns(noFridays);
  EXPECT_TRUE(std::isnan(returns.waldPValue));
  EXPECT_TRUE(std::isnan(returns.meanPercent[4]));
  // The rank test still compares the four weekdays there are.
  EXPECT_TRUE(std::isfinite(returns.kruskalWallisPValue));
}

TEST(WeekdayReturns, TheNeweyWestErrorGrowsWithAutocorrelation) {
  // The same spread of daily changes, once independent and once following
  // each other slowly (an AR(1) with 0.9, so a weekday's changes a week
  // apart still correlate by 0.9^5 = 0.59): the means are less sure in the
  // second, and the Newey-West error says so.
  std::mt19937_64 engine(3);
  std::normal_distribution<double> noise(0.0, 1.0);
  HistoryDays independent, following;
  double previous = 0;
  for (std::int32_t d = 16440, n = 0; n < 2500; ++d) {
    HistoryDay day = DayOfNumber(d);
    if (day.weekdayIndex < 0) continue;
    ++n;
    day.changePercent = noise(engine);
    independent.push_back(day);
    previous = 0.9 * previous + std::sqrt(1 - 0.81) * noise(engine);
    day.changePercent = previous;
    following.push_back(day);
  }
  const WeekdayReturns a = ComputeWeekdayReturns(independent);
  const WeekdayReturns b = ComputeWeekdayReturns(following);
  EXPECT_EQ(a.lag, 8);  // floor(4 x 25^(2/9))
  for (int w = 0; w < 5; ++w) {
    EXPECT_NEAR(a.standardError[w], 1.0 / std::sqrt(500.0), 0.2 / std::sqrt(500.0)) << w;
    EXPECT_GT(b.standardError[w], 1.15 * a.standardError[w]) << w;
  }
}

// Calibration: 500 funds without a weekday effect, 1,250 days each; both
// tests should reject at 5% in about 5% of them. Then Wednesday 0.3 points
// lower over 2,500 days: both should almost always see it.
TEST(WeekdayReturns, TheTestsHoldTheirLevelAndFindAPlantedDifference) {
  int waldRejects = 0, rankRejects = 0;
  for (int i = 0; i < 500; ++i) {
    const WeekdayReturns returns = ComputeWeekdayReturns(MakeSyntheticDays(
        {16440, 1250, 0.05, 1.0, -1, 0, 0.03, static_cast<std::uint64_t>(i + 1)}));
    waldRejects += returns.waldPValue < 0.05;
    rankRejects += returns.kruskalWallisPValue < 0.05;
  }
  int waldFinds = 0, rankFinds = 0;
  for (int i = 0; i < 50; ++i) {
    const WeekdayReturns returns = ComputeWeekdayReturns(MakeSyntheticDays(
        {16440, 2500, 0.05, 1.0, 2, -0.3, 0.03, static_cast<std::uint64_t>(900 + i)}));
    waldFinds += returns.waldPValue < 0.05;
    rankFinds += returns.kruskalWallisPValue < 0.05;
  }
  std::cout << "no effect, 500 funds: Wald rejects " << waldRejects << ", Kruskal-Wallis "
            << rankRejects << "; Wednesday 0.3 points lower, 50 funds: found by Wald " << waldFinds
            << ", by Kruskal-Wallis " << rankFinds << '\n';
  EXPECT_GE(waldRejects, 10);
  EXPECT_LE(waldRejects, 40);
  EXPECT_GE(rankRejects, 10);
  EXPECT_LE(rankRejects, 40);
  EXPECT_GE(waldFinds, 45);
  EXPECT_GE(rankFinds, 45);
}

}  // namespace
}  // namespace dalvex
