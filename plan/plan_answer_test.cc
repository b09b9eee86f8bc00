#include "plan/plan_answer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "testing/synthetic_fund.h"

namespace dalvex {
namespace {

TEST(PlanAnswer, TheFeeIsTheUsersElseTheFundsElseNone) {
  const HistoryDays days = testing_support::MakeSyntheticDays({16440, 300, 0.05, 1.0, -1, 0, 0, 3});
  const struct {
    double option, fund, applied;
    bool fromFund;
  } cases[] = {{NAN, 0.15, 0.15, true},
               {1.2, 0.15, 1.2, false},
               {NAN, NAN, 0.0, false},
               {0.0, 0.15, 0.0, false}};
  for (const auto& c : cases) {
    PlanOptions options;
    options.feePercent = c.option;
    options.bootstrap.resamples = 0;
    const PlanAnswer answer = AnswerPlan(days, c.fund, options);
    EXPECT_EQ(answer.rules.feePercent, c.applied);
    EXPECT_EQ(answer.feeFromFund, c.fromFund);
    // The fee buys fewer units, nothing else.
    const PlanOutcome& monday = answer.weekly.byWeekday[0];
    EXPECT_NEAR(monday.invested, 1000.0 * monday.orders, 1e-9);
  }
}

// Whatever the days hold (dates centuries apart, repeated dates, changes
// that are no numbers or impossible), the answer comes back whole and its
// figures are numbers or NaN, never a crash or a hang.
TEST(PlanAnswer, HostileDaysGiveAnAnswer) {
  std::mt19937_64 engine(5);
  std::uniform_int_distribution<std::int32_t> date(-600000, 2900000);
  std::uniform_real_distribution<double> change(-150, 150);
  const double specials[] = {NAN, std::numeric_limits<double>::infinity(), -100, 0, -1e308};
  for (int round = 0; round < 3; ++round) {
    HistoryDays days;
    for (int i = 0; i < 300; ++i) {
      HistoryDay day = DayOfNumber(i % 7 == 0 ? date(engine) : 18631 + i);
      day.changePercent = i % 11 == 0 ? specials[i % 5] : change(engine);
      days.push_back(day);
      if (i % 13 == 0) days.push_back(day);  // a repeated date
    }
    HistoryDay undated;
    days.push_back(undated);
    PlanOptions options;
    options.bootstrap.resamples = 50;
    for (const PlanKind kind : {PlanKind::kWeekly, PlanKind::kMonthly}) {
      options.kind = kind;
      const PlanAnswer answer = AnswerPlan(days, NAN, options);
      EXPECT_GT(answer.tradingDays, 0);
      for (int w = 0; w < 5; ++w) {
        const double effect = answer.effects.effect[w];
        EXPECT_TRUE(std::isnan(effect) || std::isfinite(effect)) << effect;
      }
    }
  }
}

}  // namespace
}  // namespace dalvex
