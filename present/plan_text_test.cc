/*
 * Checks the verdict, assumptions and effect texts against exact strings, building each verdict's
 * PlanAnswer through WithEffects.
 */
#include "present/plan_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dalvex {
namespace {

// Sets only the best weekday's effect and lower bound, so the other weekdays keep PlanAnswer's
// defaults; a negative best leaves both arrays untouched.
PlanAnswer WithEffects(int best, double effect, double low, double pValue, int resamples = 2000,
                       std::int64_t weeks = 250) {
  PlanAnswer answer;
  answer.effects.best = best;
  answer.effects.weeks = weeks;
  answer.effects.resamples = resamples;
  if (best >= 0) {
    answer.effects.effect[best] = effect;
    answer.effects.low[best] = low;
  }
  answer.effects.jointPValue = pValue;
  return answer;
}

TEST(PlanText, TheVerdictSaysWhichWeekdayAndWhetherItIsMoreThanChance) {
  // The cases cover both verdict endings, a lower bound above zero with and without a significant
  // joint p-value, a negative effect, an effect that rounds to zero, six weeks with NaN bounds,
  // and no best weekday.
  const struct {
    PlanAnswer answer;
    const char* verdict;
  } cases[] = {
      {WithEffects(3, 0.0512, -0.1, 0.4), "定投：周四买入平均多得 0.05% 份额，但在随机波动范围内"},
      {WithEffects(1, 0.213, 0.08, 0.01), "定投：周二买入平均多得 0.21% 份额，超出随机波动"},
      // An interval above zero alone is not enough when the weekdays as a
      // whole do not differ: the best of five is picked after the fact.
      {WithEffects(1, 0.213, 0.08, 0.2), "定投：周二买入平均多得 0.21% 份额，但在随机波动范围内"},
      {WithEffects(0, -0.012, -0.3, 0.9), "定投：周一买入平均少得 0.01% 份额，但在随机波动范围内"},
      {WithEffects(4, -0.001, -0.3, 0.9), "定投：周五买入平均多得 0.00% 份额，但在随机波动范围内"},
      {WithEffects(2, 0.3, NAN, NAN, 0, 6), "定投：只有 6 周数据，不足以判断星期几买入更划算"},
      {WithEffects(-1, NAN, NAN, NAN, 0, 0), "定投：数据太少，无法比较星期几买入"},
  };
  // The comparison is exact, so any change of punctuation or spacing in the verdict fails here.
  for (const auto& c : cases) EXPECT_EQ(PlanVerdictText(c.answer), c.verdict);
}

TEST(PlanText, TheAssumptionsNameThePlanTheFeeAndTheOrderTime) {
  PlanAnswer weekly;
  // A fee of 0.15 with feeFromFund set adds the note that the fund published it; afterClose false
  // picks the before-15:00 wording.
  weekly.rules = {1000, 0.15, false};
  weekly.feeFromFund = true;
  EXPECT_EQ(PlanAssumptionsText(weekly),
            "每周一次，每次 1000 元，申购费 0.15%（基金公布），15:00 前下单按当日净值，"
            "节假日顺延至下一交易日，分红再投资");
  PlanAnswer monthly;
  monthly.kind = PlanKind::kMonthly;
  // A fractional amount and a zero fee: 500.5 prints with two decimals, and the fee prints as
  // 0.00%.
  monthly.rules = {500.5, 0, true};
  EXPECT_EQ(PlanAssumptionsText(monthly),
            "每月一次，每次 500.50 元，申购费 0.00%，15:00 后下单按下一交易日净值，"
            "节假日顺延至下一交易日，分红再投资");
}

TEST(PlanText, EffectsShowTheirSign) {
  const struct {
    double percent;
    const char* text;
  } cases[] = {
      {0.05, "+0.05%"}, {-0.123, "-0.12%"}, {-0.001, "0.00%"}, {0.0, "0.00%"}, {NAN, "--"}};
  for (const auto& c : cases) EXPECT_EQ(EffectPercentText(c.percent), c.text) << c.percent;
}

}  // namespace
}  // namespace dalvex
