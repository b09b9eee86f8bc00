#pragma once
// The answer to "which weekday should my weekly plan buy on" for one fund's
// days: the plans as users compute them (purchase_plan.h), the weekday
// effect with its intervals (weekday_effect.h, effect_bootstrap.h), and
// what the plan assumed.

#include <cmath>
#include <cstdint>

#include "plan/effect_bootstrap.h"
#include "plan/purchase_plan.h"
#include "query/history_day.h"

namespace dalvex {

enum class PlanKind { kWeekly, kMonthly };

struct PlanOptions {
  PlanKind kind = PlanKind::kWeekly;
  int monthDay = 1;  // for kMonthly: 1 to 31
  double amount = 1000;
  // The fee the user named (--fee); NaN to take the fund's own rate, and 0
  // when the fund names none.
  double feePercent = std::nan("");
  bool afterClose = false;
  BootstrapSettings bootstrap;
};

struct PlanAnswer {
  PlanKind kind = PlanKind::kWeekly;
  int monthDay = 1;                 // for kMonthly
  std::uint64_t bootstrapSeed = 0;  // the resamples' seed, to repeat a run
  PurchaseRules rules;              // as applied: the amount, the fee, the order time
  bool feeFromFund = false;         // the fee is the fund's own rate
  std::int64_t tradingDays = 0;
  std::int64_t daysWithoutChange = 0;  // the value was carried over them
  WeeklyPlans weekly;                  // for kWeekly
  PlanOutcome monthly;                 // for kMonthly
  WeekdayEffects effects;              // for both: which weekday prices cheaper
};

// `fundFeePercent`: the fund's own purchase fee (QueryResult's), NaN when
// not known.
PlanAnswer AnswerPlan(const HistoryDays& days, double fundFeePercent, const PlanOptions& options);

}  // namespace dalvex
