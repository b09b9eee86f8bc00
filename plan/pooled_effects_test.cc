#include "plan/pooled_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>

#include "plan/trading_series.h"

namespace dalvex {
namespace {

// A market of `funds` funds over `days` trading days from 2015-01-05 whose
// daily changes share a market move (correlation `shared`), with Wednesday
// `shift` points lower for every fund.
PooledEffects Market(int funds, int days, double shared, double shift, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<HistoryDays> histories(static_cast<std::size_t>(funds));
  for (std::int32_t d = 16440, n = 0; n < days; ++d) {
    HistoryDay day = DayOfNumber(d);
    if (day.weekdayIndex < 0) continue;
    ++n;
    const double market = noise(engine);
    for (HistoryDays& history : histories) {
      day.changePercent = 0.03 + std::sqrt(shared) * market + std::sqrt(1 - shared) * noise(engine);
      if (day.weekdayIndex == 2) day.changePercent -= shift;
      history.push_back(day);
    }
  }
  PooledEffects pooled;
  for (const HistoryDays& history : histories) {
    pooled.Add(WeeklyDeviations(MakeTradingSeries(history), false));
  }
  return pooled;
}

// 200 markets of 20 funds without any weekday effect, moving together
// (correlation 0.7): each weekday's interval, clustered by week, covers
// zero in about 95 of 100. Counting fund-weeks as independent would make it
// about sqrt(1 + 19 x 0.7) = 3.8 times too narrow.
TEST(PooledEffects, TheWeekClusteredIntervalCoversZeroWhenFundsMoveTogether) {
  std::array<int, 5> covered{};
  for (int market = 0; market < 200; ++market) {
    const auto effects =
        Market(20, 500, 0.7, 0.0, static_cast<std::uint64_t>(market + 1)).Effects();
    for (int w = 0; w < 5; ++w) covered[w] += effects[w].low <= 0 && 0 <= effects[w].high;
  }
  std::cout << "pooled, no effect, 200 markets: zero covered by Monday..Friday " << covered[0]
            << ' ' << covered[1] << ' ' << covered[2] << ' ' << covered[3] << ' ' << covered[4]
            << '\n';
  for (int w = 0; w < 5; ++w) {
    EXPECT_GE(covered[w], 180) << w;
    EXPECT_LE(covered[w], 198) << w;
  }
}

TEST(PooledEffects, APlantedWeekdayStandsOutAndTheCountsAddUp) {
  const auto effects = Market(20, 500, 0.7, 0.5, 7).Effects();
  // 0.5 points lower on Wednesdays: about 0.2% more units than the trend.
  EXPECT_NEAR(effects[2].effect, 0.2, 0.08);
  EXPECT_GT(effects[2].low, 0.0);
  // 100 weeks; the first Monday has no two trading days before it.
  EXPECT_EQ(effects[0].weeks, 99);
  EXPECT_GT(effects[0].orders, 20 * 95);
  const auto none = PooledEffects().Effects();
  EXPECT_TRUE(std::isnan(none[0].effect));
  EXPECT_EQ(none[0].orders, 0);
}

}  // namespace
}  // namespace dalvex
