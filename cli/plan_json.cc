/*
 * Builds the "plan" object of a fund's JSON from its PlanAnswer and WeekdayReturns, or null when
 * the report is not Planned. Fields that belong only to the other plan kind are written as null,
 * so weekly and monthly plans share one shape, except the per-weekday "plan" key, which only a
 * weekly plan has. Money is rounded to 2 decimals, average cost to 6, changes and effects to 4,
 * p-values to six significant digits, and any non-finite result becomes null.
 */
#include "cli/plan_json.h"

#include <cmath>

#include "cli/output_numbers.h"

namespace dalvex {

namespace {

using json = nlohmann::ordered_json;

// RoundedTo keeps NaN and infinity as they are, so the finiteness check after rounding turns them
// into null.
json Rounded(double value, int decimals) {
  const double rounded = RoundedTo(value, decimals);
  return std::isfinite(rounded) ? json(rounded) : json(nullptr);
}
// Significant digits rather than decimals, so a very small p-value is never written as 0.
json PValue(double value) {
  const double rounded = RoundedToDigits(value, kPValueDigits);
  return std::isfinite(rounded) ? json(rounded) : json(nullptr);
}

json Outcome(const PlanOutcome& plan) {
  return {{"orders", plan.orders},
          {"invested", Rounded(plan.invested, kMoneyDecimals)},
          {"final_value", Rounded(plan.finalValue, kMoneyDecimals)},
          {"return_percent", Rounded(plan.returnPercent, kChangeDecimals)},
          {"average_cost", Rounded(plan.averageCost, kCostDecimals)}};
}

json Weekdays(const FundReport& report) {
  const PlanAnswer& plan = report.plan;
  json weekdays = json::array();
  // Index w from 0 to 4 is written as weekday w + 1, Monday to Friday.
  for (std::size_t w = 0; w < 5; ++w) {
    json day = {{"weekday", static_cast<int>(w) + 1},
                {"name", WeekdayName(static_cast<int>(w) + 1)}};
    // A monthly plan has no outcome per weekday, so its weekday objects lack the "plan" key
    // altogether rather than holding null.
    if (plan.kind == PlanKind::kWeekly) day["plan"] = Outcome(plan.weekly.byWeekday[w]);
    day["effect_percent"] = Rounded(plan.effects.effect[w], kChangeDecimals);
    day["effect_interval"] = {Rounded(plan.effects.low[w], kChangeDecimals),
                              Rounded(plan.effects.high[w], kChangeDecimals)};
    day["effect_orders"] = plan.effects.orders[w];
    day["mean_change_percent"] = Rounded(report.returns.meanPercent[w], kChangeDecimals);
    day["mean_change_standard_error"] = Rounded(report.returns.standardError[w], kChangeDecimals);
    weekdays.push_back(day);
  }
  return weekdays;
}

}  // namespace

json PlanJson(const FundReport& report) {
  // A report that is not Planned (not counted, or a money fund) has no plan to show, so the whole
  // field is null.
  if (!report.Planned()) return nullptr;
  const PlanAnswer& plan = report.plan;
  const WeekdayEffects& effects = plan.effects;
  const WeekdayReturns& returns = report.returns;
  // A negative index means no best or worst weekday and gives null; otherwise index 0 becomes
  // weekday 1.
  const auto weekday = [](int index) { return index >= 0 ? json(index + 1) : json(nullptr); };
  // Any kind other than kWeekly is written as "monthly".
  return {
      {"kind", plan.kind == PlanKind::kWeekly ? "weekly" : "monthly"},
      {"month_day", plan.kind == PlanKind::kMonthly ? json(plan.monthDay) : json(nullptr)},
      {"amount", Rounded(plan.rules.amount, kMoneyDecimals)},
      {"fee_percent", Rounded(plan.rules.feePercent, kChangeDecimals)},
      {"fee_from_fund", plan.feeFromFund},
      {"after_close", plan.rules.afterClose},
      {"trading_days", plan.tradingDays},
      {"days_without_change", plan.daysWithoutChange},
      {"weeks", plan.kind == PlanKind::kWeekly ? json(plan.weekly.weeks) : json(nullptr)},
      {"monthly", plan.kind == PlanKind::kMonthly ? Outcome(plan.monthly) : json(nullptr)},
      {"weekdays", Weekdays(report)},
      {"best_weekday", weekday(effects.best)},
      {"worst_weekday", weekday(effects.worst)},
      {"best_minus_worst_percent", Rounded(effects.bestMinusWorst, kChangeDecimals)},
      {"best_minus_worst_interval",
       {Rounded(effects.bestMinusWorstLow, kChangeDecimals),
        Rounded(effects.bestMinusWorstHigh, kChangeDecimals)}},
      {"bootstrap",
       {{"method", "circular block bootstrap over weeks"},
        {"weeks", effects.weeks},
        {"block_weeks", effects.blockWeeks},
        {"resamples", effects.resamples},
        {"seed", plan.bootstrapSeed}}},
      {"weekdays_differ_p_value", PValue(effects.jointPValue)},
      {"verdict", report.planVerdict},
      {"mean_change_test",
       {{"newey_west_lag", returns.lag},
        {"wald_statistic", Rounded(returns.waldStatistic, kStatisticDecimals)},
        {"wald_p_value", PValue(returns.waldPValue)},
        {"kruskal_wallis", Rounded(returns.kruskalWallis, kStatisticDecimals)},
        {"kruskal_wallis_p_value", PValue(returns.kruskalWallisPValue)}}},
  };
}

}  // namespace dalvex
