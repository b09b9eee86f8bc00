/*
 * Simulates fixed-amount purchase plans on a trading series. Buy adds the units each order gets at
 * the priced day's exp(logValue), and Close values them at the last day. The weekly runner buys
 * all five weekdays of each week together. The monthly runner buys once per calendar month.
 */
#include "plan/purchase_plan.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace dalvex {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fee is charged on top of the net amount: 1000 at 1.5% buys 1000 / 1.015 = 985.22 of value,
// while invested counts the whole 1000.
void Buy(PlanOutcome& plan, const TradingDay& pricedAt, const PurchaseRules& rules) {
  ++plan.orders;
  plan.invested += rules.amount;
  plan.units += rules.amount / (1.0 + rules.feePercent / 100.0) / std::exp(pricedAt.logValue);
}

// Without orders or days, averageCost and returnPercent are NaN and finalValue is left untouched.
void Close(PlanOutcome& plan, const TradingSeries& series) {
  if (plan.orders == 0 || series.days.empty()) {
    plan.averageCost = kNaN;
    plan.returnPercent = kNaN;
    return;
  }
  plan.finalValue = plan.units * std::exp(series.days.back().logValue);
  plan.averageCost = plan.invested / plan.units;
  plan.returnPercent = (plan.finalValue - plan.invested) / plan.invested * 100.0;
}

}  // namespace

WeeklyPlans RunWeeklyPlans(const TradingSeries& series, const PurchaseRules& rules) {
  WeeklyPlans plans;
  if (series.days.empty()) {
    for (PlanOutcome& plan : plans.byWeekday) Close(plan, series);
    return plans;
  }
  const TradingDay& first = series.days.front();
  const std::int32_t lastDay = series.days.back().dayNumber;
  // Advances to the first weekday 0 on or after the first day: weekday 3 gives first + 4.
  const std::int32_t firstMonday = first.dayNumber + (first.weekday == 0 ? 0 : 7 - first.weekday);
  for (std::int32_t monday = firstMonday; monday + 4 <= lastDay; monday += 7) {
    std::array<std::size_t, 5> pricedAt{};
    bool whole = true;
    for (int weekday = 0; weekday < 5 && whole; ++weekday) {
      pricedAt[weekday] = FirstTradingDayFrom(series, monday + weekday, rules.afterClose);
      whole = pricedAt[weekday] < series.days.size();
    }
    // A week with any weekday unpriceable ends the run, so all five plans keep the same number of
    // orders.
    if (!whole) break;
    ++plans.weeks;
    for (int weekday = 0; weekday < 5; ++weekday) {
      Buy(plans.byWeekday[weekday], series.days[pricedAt[weekday]], rules);
    }
  }
  for (PlanOutcome& plan : plans.byWeekday) Close(plan, series);
  return plans;
}

PlanOutcome RunMonthlyPlan(const TradingSeries& series, const PurchaseRules& rules, int monthDay) {
  using namespace std::chrono;
  PlanOutcome plan;
  if (!series.days.empty() && monthDay >= 1 && monthDay <= 31) {
    const std::int32_t firstDay = series.days.front().dayNumber;
    const std::int32_t lastDay = series.days.back().dayNumber;
    const year_month firstMonth = year_month_day(sys_days(days(firstDay))).year() /
                                  year_month_day(sys_days(days(firstDay))).month();
    const year_month lastMonth = year_month_day(sys_days(days(lastDay))).year() /
                                 year_month_day(sys_days(days(lastDay))).month();
    for (year_month month = firstMonth; month <= lastMonth; month += months(1)) {
      // A month day past the month's end is clamped to its last day: 31 in February orders on the
      // 28th or 29th.
      const unsigned lastOfMonth = static_cast<unsigned>((month / last).day());
      const year_month_day orderDate =
          month / day(std::min(static_cast<unsigned>(monthDay), lastOfMonth));
      const auto orderDay =
          static_cast<std::int32_t>(sys_days(orderDate).time_since_epoch().count());
      // Order days outside the series are skipped, so the first and last months may get no order.
      if (orderDay < firstDay || orderDay > lastDay) continue;
      const std::size_t pricedAt = FirstTradingDayFrom(series, orderDay, rules.afterClose);
      if (pricedAt < series.days.size()) Buy(plan, series.days[pricedAt], rules);
    }
  }
  Close(plan, series);
  return plan;
}

}  // namespace dalvex
