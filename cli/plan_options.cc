/*
 * Registers the purchase plan's options on a CLI11 app, then turns the parsed values into
 * PlanOptions. AddPlanOptions must run before parsing, because CLI11 writes straight into the
 * PlanArguments fields it is given. SettlePlanOptions runs after parsing and returns an empty
 * string on success.
 */
#include "cli/plan_options.h"

#include <cmath>

namespace dalvex {

void AddPlanOptions(CLI::App& app, PlanArguments& arguments) {
  app.add_option("--plan", arguments.plan,
                 "The purchase plan to test: weekly (default, every weekday compared) or "
                 "monthly (on --plan-day)")
      ->type_name("PLAN")
      ->check(CLI::IsMember({"weekly", "monthly"}));
  app.add_option("--plan-day", arguments.planDay,
                 "Day of the month of a monthly plan, 1 to 31 (a shorter month: its last day)")
      ->type_name("N")
      ->check(CLI::Range(1, 31));
  app.add_option("--amount", arguments.amount, "Yuan per purchase (default 1000)")
      ->type_name("YUAN")
      ->check(CLI::Range(0.01, 1e9));
  app.add_option("--fee", arguments.feePercent,
                 "Purchase fee in percent, charged on top (default: the fund's own rate, else 0)")
      ->type_name("PERCENT")
      ->check(CLI::Range(0.0, 100.0));
  app.add_flag("--after-close", arguments.afterClose,
               "Orders placed after 15:00: priced at the next trading day's value");
}

std::string SettlePlanOptions(const PlanArguments& arguments, PlanOptions& plan) {
  plan.kind = arguments.plan == "monthly" ? PlanKind::kMonthly : PlanKind::kWeekly;
  // planDay stays 0 only when the option was not given, because CLI::Range(1, 31) refuses 0. A day
  // given with a weekly plan is refused here rather than silently dropped.
  if (arguments.planDay != 0 && plan.kind != PlanKind::kMonthly) {
    return "--plan-day is the day of a monthly plan: add --plan monthly";
  }
  // A monthly plan without --plan-day buys on day 1.
  plan.monthDay = arguments.planDay != 0 ? arguments.planDay : 1;
  plan.amount = arguments.amount;
  // Passed on unchanged, so the NaN default still means the fund's own rate is used.
  plan.feePercent = arguments.feePercent;
  plan.afterClose = arguments.afterClose;
  return "";
}

}  // namespace dalvex
