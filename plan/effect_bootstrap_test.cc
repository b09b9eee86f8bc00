#include "plan/effect_bootstrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

#include "query/false_discovery.h"
#include "testing/synthetic_fund.h"

namespace dalvex {
namespace {

using testing_support::MakeSyntheticDays;
using testing_support::SyntheticFund;

WeekdayEffects Estimate(const SyntheticFund& fund, const BootstrapSettings& settings = {}) {
  return EstimateWeekdayEffects(WeeklyDeviations(MakeTradingSeries(MakeSyntheticDays(fund)), false),
                                settings);
}

TEST(EffectBootstrap, ASeedRepeatsARunAndAnotherSeedMovesOnlyTheIntervals) {
  const SyntheticFund fund{16440, 1250, 0.05, 1.0, -1, 0, 0.03, 5};
  const WeekdayEffects first = Estimate(fund);
  const WeekdayEffects again = Estimate(fund);
  const WeekdayEffects other = Estimate(fund, {2000, 0, 99});
  ASSERT_TRUE(first.HasIntervals());
  EXPECT_EQ(first.blockWeeks, 6);  // the cube root of about 250 weeks
  EXPECT_EQ(first.resamples, 2000);
  for (int w = 0; w < 5; ++w) {
    EXPECT_EQ(first.low[w], again.low[w]);
    EXPECT_EQ(first.high[w], again.high[w]);
    EXPECT_EQ(first.effect[w], other.effect[w]);
    EXPECT_NE(first.low[w], other.low[w]);
    EXPECT_NEAR(first.low[w], other.low[w], 0.05);
    EXPECT_LT(first.low[w], first.effect[w]);
    EXPECT_GT(first.high[w], first.effect[w]);
    EXPECT_EQ(first.orders[w], first.orders[0] + (first.orders[w] - first.orders[0]));
    EXPECT_GT(first.orders[w], 200);
  }
  EXPECT_EQ(first.jointPValue, again.jointPValue);
  EXPECT_GE(first.bestMinusWorst, 0.0);
}

TEST(EffectBootstrap, TooFewWeeksGiveEffectsButNoIntervals) {
  const WeekdayEffects few = Estimate({16440, 40, 0.05, 1.0, -1, 0, 0.0, 5});
  EXPECT_LT(few.weeks, kFewestWeeksForIntervals);
  EXPECT_FALSE(few.HasIntervals());
  EXPECT_TRUE(std::isfinite(few.effect[0]));
  EXPECT_TRUE(std::isnan(few.low[0]));
  EXPECT_TRUE(std::isnan(few.jointPValue));
  const WeekdayEffects none = EstimateWeekdayEffects({}, {});
  EXPECT_EQ(none.best, -1);
  EXPECT_TRUE(std::isnan(none.bestMinusWorst));
}

// Calibration by simulation. 1,000 funds without any weekday effect, daily
// drifts spread from -0.05 to +0.15 points, a 1% daily spread, five years
// with a few holidays: each weekday's 95% interval should cover zero in
// about 95 of 100 funds, and the joint test's Benjamini-Hochberg q-values
// should call almost none of them.
TEST(EffectBootstrap, WithoutAnEffectTheIntervalsCoverZeroAsTheyClaim) {
  constexpr int kFunds = 1000;
  std::array<int, 5> covered{};
  std::vector<double> pValues;
  for (int i = 0; i < kFunds; ++i) {
    const double drift = -0.05 + 0.20 * i / (kFunds - 1);
    const WeekdayEffects effects =
        Estimate({16440, 1250, drift, 1.0, -1, 0, 0.03, static_cast<std::uint64_t>(1000 + i)},
                 {2000, 0, static_cast<std::uint64_t>(i)});
    for (int w = 0; w < 5; ++w) covered[w] += effects.low[w] <= 0 && 0 <= effects.high[w];
    pValues.push_back(effects.jointPValue);
  }
  int called = 0;
  int rejectedAt5 = 0;
  for (const double q : BenjaminiHochbergQValues(pValues)) called += q < 0.05;
  for (const double p : pValues) rejectedAt5 += p < 0.05;
  std::cout << "no effect, " << kFunds << " funds: zero covered by Monday..Friday " << covered[0]
            << ' ' << covered[1] << ' ' << covered[2] << ' ' << covered[3] << ' ' << covered[4]
            << "; joint test p < 0.05 in " << rejectedAt5 << ", q < 0.05 in " << called << '\n';
  for (int w = 0; w < 5; ++w) {
    EXPECT_GE(covered[w], 930) << w;
    EXPECT_LE(covered[w], 970) << w;
  }
  EXPECT_LE(called, kFunds * 5 / 100);
  // The joint test itself holds its level.
  EXPECT_LE(rejectedAt5, 75);
}

// 100 funds of 2,500 days whose Wednesday change is lower than the other
// days' by `shift` points: how often Wednesday is found best (cheapest) and
// its interval lies above zero.
struct Found {
  int best = 0;
  int excludesZero = 0;
};
Found FindPlanted(double shift) {
  Found found;
  for (int i = 0; i < 100; ++i) {
    const WeekdayEffects effects =
        Estimate({16440, 2500, 0.04, 1.0, 2, -shift, 0.03, static_cast<std::uint64_t>(5000 + i)},
                 {2000, 0, static_cast<std::uint64_t>(i)});
    found.best += effects.best == 2;
    found.excludesZero += effects.low[2] > 0;
  }
  return found;
}

TEST(EffectBootstrap, APlantedWeekdayIsFoundAndItsIntervalExcludesZero) {
  const Found strong = FindPlanted(0.5);
  const Found weak = FindPlanted(0.15);
  std::cout << "Wednesday 0.5 points lower: best in " << strong.best
            << " of 100, interval above 0 in " << strong.excludesZero
            << "; 0.15 points lower: best in " << weak.best << ", interval above 0 in "
            << weak.excludesZero << '\n';
  EXPECT_GE(strong.best, 90);
  EXPECT_GE(strong.excludesZero, 85);
  // A small effect is seldom certain, but it leans the right way more often
  // than one weekday in five would by chance.
  EXPECT_GT(weak.best, 20);
}

}  // namespace
}  // namespace dalvex
