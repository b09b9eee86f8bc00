/*
 * Measures each order's deviation from the centred five-trading-day mean of its priced day, sums
 * it per order weekday and calendar week, and EffectsOf turns pooled sums into percentages.
 */
#include "plan/weekday_effect.h"

#include <cmath>
#include <limits>

namespace dalvex {

namespace {

// Monday-to-Sunday weeks numbered from the one of 1970-01-01 (a Thursday).
std::int64_t WeekOf(std::int32_t dayNumber) {
  const std::int64_t shifted = static_cast<std::int64_t>(dayNumber) + 3;
  // Floor division for negative numbers: day 0 is week 0, Monday day 4 starts week 1, and Sunday
  // day -4 gives shifted -1 and week -1.
  return shifted >= 0 ? shifted / 7 : -((-shifted + 6) / 7);
}

}  // namespace

std::vector<DeviationWeek> WeeklyDeviations(const TradingSeries& series, bool afterClose) {
  std::vector<DeviationWeek> weeks;
  const std::vector<TradingDay>& days = series.days;
  if (days.size() < 5) return weeks;
  const std::size_t priceShift = afterClose ? 1 : 0;
  std::int64_t firstWeek = 0;
  bool started = false;
  for (std::size_t t = 0; t + priceShift < days.size(); ++t) {
    const std::size_t p = t + priceShift;  // the day the order is priced
    // The window is indexed by the priced day p, while the week and weekday below come from the
    // order day t.
    if (p < 2 || p + 2 >= days.size()) continue;
    double around = 0;
    for (std::size_t k = p - 2; k <= p + 2; ++k) around += days[k].logValue;
    const double deviation = days[p].logValue - around / 5.0;
    const std::int64_t week = WeekOf(days[t].dayNumber);
    if (!started) {
      firstWeek = week;
      started = true;
    }
    const auto at = static_cast<std::size_t>(week - firstWeek);
    while (weeks.size() <= at) {
      weeks.emplace_back();
      weeks.back().week = firstWeek + static_cast<std::int64_t>(weeks.size()) - 1;
    }
    weeks[at].sum[days[t].weekday] += deviation;
    ++weeks[at].count[days[t].weekday];
  }
  return weeks;
}

std::array<double, 5> EffectsOf(const std::array<double, 5>& sum,
                                const std::array<std::int64_t, 5>& count) {
  std::array<double, 5> effects{};
  for (std::size_t w = 0; w < 5; ++w) {
    // The sign turns a price below trend into a positive effect: a summed deviation of -0.01 over
    // 5 orders gives 0.2.
    effects[w] = count[w] > 0 ? -100.0 * sum[w] / static_cast<double>(count[w])
                              : std::numeric_limits<double>::quiet_NaN();
  }
  return effects;
}

}  // namespace dalvex
