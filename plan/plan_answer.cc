/*
 * Builds one fund's plan answer. It records the options as applied and settles the fee. It then
 * builds the trading series once, runs either the weekly or the monthly plan on it, and estimates
 * the weekday effects from that same series.
 */
#include "plan/plan_answer.h"

#include "plan/trading_series.h"
#include "plan/weekday_effect.h"

namespace dalvex {

PlanAnswer AnswerPlan(const HistoryDays& days, double fundFeePercent, const PlanOptions& options) {
  PlanAnswer answer;
  answer.kind = options.kind;
  answer.monthDay = options.monthDay;
  answer.bootstrapSeed = options.bootstrap.seed;
  answer.rules.amount = options.amount;
  answer.rules.afterClose = options.afterClose;
  // A finite user fee wins, even 0. Otherwise a finite fund rate is used and flagged. With
  // neither, the fee stays at PurchaseRules' default.
  if (std::isfinite(options.feePercent)) {
    answer.rules.feePercent = options.feePercent;
  } else if (std::isfinite(fundFeePercent)) {
    answer.rules.feePercent = fundFeePercent;
    answer.feeFromFund = true;
  }
  const TradingSeries series = MakeTradingSeries(days);
  answer.tradingDays = static_cast<std::int64_t>(series.days.size());
  answer.daysWithoutChange = series.daysWithoutChange;
  if (options.kind == PlanKind::kWeekly) {
    answer.weekly = RunWeeklyPlans(series, answer.rules);
  } else {
    answer.monthly = RunMonthlyPlan(series, answer.rules, options.monthDay);
  }
  answer.effects =
      EstimateWeekdayEffects(WeeklyDeviations(series, options.afterClose), options.bootstrap);
  return answer;
}

}  // namespace dalvex
