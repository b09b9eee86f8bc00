#include "plan/weekday_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "testing/synthetic_fund.h"

namespace dalvex {
namespace {

using testing_support::MakeSyntheticDays;
using testing_support::SyntheticFund;

std::array<double, 5> ProgramEffects(const HistoryDays& days, bool afterClose) {
  std::array<double, 5> sum{};
  std::array<std::int64_t, 5> count{};
  for (const DeviationWeek& week : WeeklyDeviations(MakeTradingSeries(days), afterClose)) {
    for (int w = 0; w < 5; ++w) {
      sum[w] += week.sum[w];
      count[w] += week.count[w];
    }
  }
  return EffectsOf(sum, count);
}

// A second, plain implementation of the definition: the adjusted values as
// products in date order, the weekday from the day number by hand.
std::array<double, 5> PlainEffects(const HistoryDays& days, bool afterClose) {
  std::map<std::int32_t, double> change;
  for (const HistoryDay& day : days) {
    if (!change.count(day.dayNumber)) change[day.dayNumber] = day.changePercent;
  }
  std::vector<std::pair<int, double>> trading;  // weekday, ln value
  double value = 1;
  bool first = true;
  for (const auto& [dayNumber, percent] : change) {
    if (!first && std::isfinite(percent) && percent > -100) value *= 1 + percent / 100;
    first = false;
    const int weekday = ((dayNumber + 3) % 7 + 7) % 7;
    if (weekday < 5) trading.push_back({weekday, std::log(value)});
  }
  std::array<double, 5> sum{}, count{};
  const std::size_t shift = afterClose ? 1 : 0;
  for (std::size_t t = 0; t + shift < trading.size(); ++t) {
    const std::size_t p = t + shift;
    if (p < 2 || p + 2 >= trading.size()) continue;
    const double around = (trading[p - 2].second + trading[p - 1].second + trading[p].second +
                           trading[p + 1].second + trading[p + 2].second) /
                          5;
    sum[trading[t].first] += trading[p].second - around;
    count[trading[t].first] += 1;
  }
  std::array<double, 5> effects{};
  for (int w = 0; w < 5; ++w) effects[w] = -100 * sum[w] / count[w];
  return effects;
}

TEST(WeekdayEffect, AgreesWithAPlainImplementationOfTheDefinition) {
  const SyntheticFund funds[] = {
      {18631, 60, 0.1, 1.5, -1, 0, 0.05, 7},        // short
      {16440, 700, 0.03, 1.2, -1, 0, 0.2, 11},      // many days without a value
      {10959, 5000, 0.04, 1.3, 2, -0.2, 0.03, 13},  // twenty years
  };
  for (const SyntheticFund& fund : funds) {
    const HistoryDays days = MakeSyntheticDays(fund);
    for (const bool afterClose : {false, true}) {
      const std::array<double, 5> program = ProgramEffects(days, afterClose);
      const std::array<double, 5> plain = PlainEffects(days, afterClose);
      for (int w = 0; w < 5; ++w) {
        EXPECT_NEAR(program[w], plain[w], 1e-9)
            << fund.tradingDays << " days, weekday " << w << (afterClose ? " after 15:00" : "");
      }
    }
  }
}

TEST(WeekdayEffect, APlantedFallIsFoundFreeOfTheDrift) {
  // No noise: every day moves by the drift, Wednesdays 0.5 points lower. A
  // Wednesday's value sits 0.5% below the two days before it and level with
  // the two after it, so it is 2 x 0.5 / 5 = 0.2% below its five-day mean.
  for (const double drift : {-0.05, 0.0, 0.15}) {
    const HistoryDays days = MakeSyntheticDays({16440, 500, drift, 0.0, 2, -0.5, 0.0, 1});
    const std::array<double, 5> effects = ProgramEffects(days, false);
    EXPECT_NEAR(effects[2], 0.2, 0.002) << drift;
    // Tuesday's window holds the fall after it: 0.2% dearer. The effects
    // are deviations from the trend, so they add up to about nothing.
    EXPECT_NEAR(effects[0] + effects[1] + effects[2] + effects[3] + effects[4], 0.0, 0.01);
    EXPECT_LT(effects[1], 0.0) << drift;
    // After 15:00 a Tuesday order is priced on Wednesday.
    EXPECT_NEAR(ProgramEffects(days, true)[1], effects[2], 0.002) << drift;
  }
}

TEST(WeekdayEffect, WeeksFollowTheCalendarEvenAcrossAWeekWithoutValues) {
  HistoryDays days = MakeSyntheticDays({16440, 40, 0.0, 1.0, -1, 0, 0.0, 3});
  // Take out the third week whole.
  std::erase_if(days, [](const HistoryDay& day) {
    return day.dayNumber >= 16440 + 14 && day.dayNumber <= 16440 + 18;
  });
  const std::vector<DeviationWeek> weeks = WeeklyDeviations(MakeTradingSeries(days), false);
  ASSERT_EQ(weeks.size(), 8u);  // weeks 1 to 8, the empty third one kept
  for (int w = 0; w < 5; ++w) EXPECT_EQ(weeks[2].count[w], 0);
  EXPECT_TRUE(WeeklyDeviations(MakeTradingSeries({}), false).empty());
}

}  // namespace
}  // namespace dalvex
