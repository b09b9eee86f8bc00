#pragma once
// The weekday effect of a purchase: how many more (or fewer) units an order
// priced on weekday W gets than one priced at the fund's local trend. With V
// the adjusted value and t counting trading days,
//   d(t) = ln V(t) - (ln V(t-2) + ... + ln V(t+2)) / 5,
// the centred mean of the five trading days around t (days without two
// trading days on each side in the series are left out), and the effect of
// W is -100 x the mean of d(t) over the orders of W, in percent. The fund's
// drift cancels in the centred mean, and no week start is assumed.
//
// An order placed after 15:00 on W is priced at the next trading day, so
// its effect is that of the day after each W.

#include <array>
#include <cstdint>
#include <vector>

#include "plan/trading_series.h"

namespace dalvex {

// One calendar week (Monday to Sunday) of deviations: per order weekday the
// sum of d over its orders that week and how many there were. Weeks without
// any order with a deviation (a week-long holiday) are kept, so that weeks
// that follow each other in time follow each other here.
struct DeviationWeek {
  // Monday-to-Sunday weeks numbered from the one of 1970-01-01, so that
  // funds' weeks can be matched.
  std::int64_t week = 0;
  std::array<double, 5> sum{};
  std::array<std::int32_t, 5> count{};
};

std::vector<DeviationWeek> WeeklyDeviations(const TradingSeries& series, bool afterClose);

// -100 x sum / count per weekday, in percent; NaN for a weekday without
// orders.
std::array<double, 5> EffectsOf(const std::array<double, 5>& sum,
                                const std::array<std::int64_t, 5>& count);

}  // namespace dalvex
