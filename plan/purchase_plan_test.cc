#include "plan/purchase_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "testing/synthetic_fund.h"

namespace dalvex {
namespace {

constexpr std::int32_t kMonday = 18631;  // 2021-01-04

HistoryDay Day(std::int32_t dayNumber, double change) {
  HistoryDay day = DayOfNumber(dayNumber);
  day.changePercent = change;
  return day;
}

// Two weeks with a Wednesday holiday; values 1, 1.25, -, 1, 2 / 1, 1, 1.25,
// 1, 1.25.
HistoryDays TwoWeeks() {
  return {Day(kMonday + 11, 25), Day(kMonday + 10, -20), Day(kMonday + 9, 25),
          Day(kMonday + 8, 0),   Day(kMonday + 7, -50),  Day(kMonday + 4, 100),
          Day(kMonday + 3, -20), Day(kMonday + 1, 25),   Day(kMonday, 3)};
}

TEST(WeeklyPlans, AWorkedTableWithAHolidayAFeeAndOrdersAfterTheClose) {
  const TradingSeries series = MakeTradingSeries(TwoWeeks());
  struct Case {
    const char* name;
    PurchaseRules rules;
    std::int64_t weeks;
    double units[5];
  };
  const double fee = 1 / 1.015;
  const Case cases[] = {
      // Wednesday's first order is priced on Thursday.
      {"before 15:00", {100, 0, false}, 2, {200, 180, 180, 200, 130}},
      {"with a fee", {100, 1.5, false}, 2, {200 * fee, 180 * fee, 180 * fee, 200 * fee, 130 * fee}},
      // Each order at the next trading day; the second week's Friday order
      // has none, so that week is left out for every weekday.
      {"after 15:00", {100, 0, true}, 1, {80, 100, 100, 50, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WeeklyPlans plans = RunWeeklyPlans(series, c.rules);
    EXPECT_EQ(plans.weeks, c.weeks);
    for (int w = 0; w < 5; ++w) {
      const PlanOutcome& plan = plans.byWeekday[w];
      EXPECT_EQ(plan.orders, c.weeks) << w;
      EXPECT_NEAR(plan.units, c.units[w], 1e-9) << w;
      EXPECT_NEAR(plan.invested, 100.0 * c.weeks, 1e-9);
      EXPECT_NEAR(plan.finalValue, c.units[w] * 1.25, 1e-9) << w;
      EXPECT_NEAR(plan.averageCost, 100.0 * c.weeks / c.units[w], 1e-9) << w;
      EXPECT_NEAR(plan.returnPercent, (c.units[w] * 1.25 / (100.0 * c.weeks) - 1) * 100, 1e-9);
    }
  }
}

TEST(WeeklyPlans, NoWholeWeekMeansNoOrders) {
  for (const HistoryDays& days :
       {HistoryDays{}, HistoryDays{Day(kMonday + 3, 1), Day(kMonday + 2, 1)},
        HistoryDays{Day(kMonday + 8, 1), Day(kMonday + 3, 1)}}) {
    const WeeklyPlans plans = RunWeeklyPlans(MakeTradingSeries(days), PurchaseRules{});
    EXPECT_EQ(plans.weeks, 0);
    for (const PlanOutcome& plan : plans.byWeekday) {
      EXPECT_EQ(plan.orders, 0);
      EXPECT_TRUE(std::isnan(plan.averageCost));
      EXPECT_TRUE(std::isnan(plan.returnPercent));
    }
  }
}

TEST(MonthlyPlan, OrdersOnTheDayOrTheMonthsLastAndPricesOnTheNextTradingDay) {
  // 2021-01-04 to 2021-03-31, every weekday, each day's change 1%.
  HistoryDays days;
  for (std::int32_t d = kMonday; d <= kMonday + 86; ++d) {
    if (DayOfNumber(d).weekdayIndex >= 0) days.push_back(Day(d, 1.0));
  }
  const TradingSeries series = MakeTradingSeries(days);
  const auto valueOn = [&series](std::int32_t dayNumber) {
    for (const TradingDay& day : series.days) {
      if (day.dayNumber == dayNumber) return std::exp(day.logValue);
    }
    ADD_FAILURE() << "no trading day " << dayNumber;
    return 1.0;
  };
  // Day 31: January 31 is a Sunday (priced Monday, February 1), February's
  // last is the 28th, a Sunday (priced March 1), March 31 a Wednesday.
  const PlanOutcome day31 = RunMonthlyPlan(series, {100, 0, false}, 31);
  EXPECT_EQ(day31.orders, 3);
  EXPECT_NEAR(
      day31.units,
      100 / valueOn(kMonday + 28) + 100 / valueOn(kMonday + 56) + 100 / valueOn(kMonday + 86),
      1e-9);
  // Day 4 after 15:00: January 4 is the series' first day and its order is
  // priced January 5; February 4 priced February 5; March 4 priced March 5.
  const PlanOutcome day4 = RunMonthlyPlan(series, {100, 0, true}, 4);
  EXPECT_EQ(day4.orders, 3);
  EXPECT_NEAR(
      day4.units,
      100 / valueOn(kMonday + 1) + 100 / valueOn(kMonday + 32) + 100 / valueOn(kMonday + 60), 1e-9);
  EXPECT_EQ(RunMonthlyPlan(series, {}, 0).orders, 0);
  EXPECT_EQ(RunMonthlyPlan(series, {}, 32).orders, 0);
}

// A second, plain implementation: the calendar walked day by day, values
// as products of (1 + change), each order priced by walking forward.
struct PlainSeries {
  std::map<std::int32_t, double> value;  // every dated day
  std::set<std::int32_t> trading;        // Monday to Friday days
};

int PlainWeekday(std::int32_t dayNumber) { return ((dayNumber + 3) % 7 + 7) % 7; }  // 0 Monday

PlainSeries MakePlain(const HistoryDays& days) {
  std::map<std::int32_t, double> change;
  for (const HistoryDay& day : days) {
    if (day.dayNumber != HistoryDay::kUndated && !change.count(day.dayNumber)) {
      change[day.dayNumber] = day.changePercent;
    }
  }
  PlainSeries plain;
  double value = 1;
  bool first = true;
  for (const auto& [dayNumber, percent] : change) {
    if (!first && std::isfinite(percent) && percent > -100) value *= 1 + percent / 100;
    first = false;
    plain.value[dayNumber] = value;
    if (PlainWeekday(dayNumber) < 5) plain.trading.insert(dayNumber);
  }
  return plain;
}

std::vector<double> PlainWeeklyUnits(const PlainSeries& plain, const PurchaseRules& rules) {
  std::vector<double> units(5, 0.0);
  const std::int32_t first = *plain.trading.begin();
  const std::int32_t last = *plain.trading.rbegin();
  std::int32_t monday = first;
  while (PlainWeekday(monday) != 0) ++monday;
  for (; monday + 4 <= last; monday += 7) {
    std::vector<std::int32_t> priced;
    for (int w = 0; w < 5; ++w) {
      std::int32_t d = monday + w + (rules.afterClose ? 1 : 0);
      while (d <= last && !plain.trading.count(d)) ++d;
      priced.push_back(d);
    }
    if (priced[4] > last) break;
    for (int w = 0; w < 5; ++w) {
      units[w] += rules.amount / (1 + rules.feePercent / 100) / plain.value.at(priced[w]);
    }
  }
  return units;
}

std::vector<HistoryDays> ThreeFunds() {
  using testing_support::MakeSyntheticDays;
  using testing_support::SyntheticFund;
  // A short one with a week-long holiday and a Saturday valuation.
  HistoryDays shortFund = MakeSyntheticDays({18631, 60, 0.1, 1.5, -1, 0, 0.0, 7});
  std::erase_if(shortFund, [](const HistoryDay& day) {
    return day.dayNumber >= 18631 + 14 && day.dayNumber <= 18631 + 18;
  });
  HistoryDay saturday = DayOfNumber(18631 + 26);
  saturday.changePercent = -0.7;
  shortFund.insert(shortFund.begin() + 20, saturday);
  // An ex-dividend day: the unit value fell by the 0.21 yuan paid out, but
  // the change the service gives (equityReturn, JZZZL) is the adjusted one,
  // here a rise; the plan reinvests by chaining it.
  for (HistoryDay& day : shortFund) {
    if (day.dayNumber == 18631 + 30) day.changePercent = 0.35;
  }
  // A QDII-like one: many days without a value (foreign holidays).
  SyntheticFund gappy{16440, 700, 0.03, 1.2, -1, 0, 0.2, 11};
  // Twenty years.
  SyntheticFund long20{10959, 5000, 0.04, 1.3, 2, -0.2, 0.03, 13};
  return {shortFund, MakeSyntheticDays(gappy), MakeSyntheticDays(long20)};
}

TEST(WeeklyPlans, AgreeWithAPlainImplementationOnThreeFunds) {
  for (const HistoryDays& days : ThreeFunds()) {
    const PlainSeries plain = MakePlain(days);
    const TradingSeries series = MakeTradingSeries(days);
    for (const PurchaseRules rules :
         {PurchaseRules{1000, 0, false}, PurchaseRules{500, 0.15, true}}) {
      const std::vector<double> units = PlainWeeklyUnits(plain, rules);
      const WeeklyPlans plans = RunWeeklyPlans(series, rules);
      ASSERT_GT(plans.weeks, 0);
      const double lastValue = plain.value.at(*plain.trading.rbegin());
      for (int w = 0; w < 5; ++w) {
        const double expectedValue = units[w] * lastValue;
        EXPECT_NEAR(plans.byWeekday[w].finalValue, expectedValue, 1e-9 * expectedValue)
            << "days " << days.size() << " weekday " << w;
      }
    }
  }
}

}  // namespace
}  // namespace dalvex
