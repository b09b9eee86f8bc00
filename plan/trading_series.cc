/*
 * Builds a fund's trading series: dated days are sorted, the adjusted log value is chained through
 * all of them, weekends included, and only Monday-to-Friday days are kept; FirstTradingDayFrom
 * binary-searches those days in the date order built here.
 */
#include "plan/trading_series.h"

#include <algorithm>
#include <cmath>

namespace dalvex {

TradingSeries MakeTradingSeries(const HistoryDays& days) {
  std::vector<const HistoryDay*> dated;
  dated.reserve(days.size());
  for (const HistoryDay& day : days) {
    if (day.dayNumber != HistoryDay::kUndated) dated.push_back(&day);
  }
  // Stable: of two days of one date, the one listed first stays first.
  std::stable_sort(dated.begin(), dated.end(), [](const HistoryDay* a, const HistoryDay* b) {
    return a->dayNumber < b->dayNumber;
  });
  TradingSeries series;
  series.days.reserve(dated.size());
  double logValue = 0;
  for (std::size_t i = 0; i < dated.size(); ++i) {
    const HistoryDay& day = *dated[i];
    // Sorting put equal dates side by side, so a date equal to the previous entry is a
    // later-listed repeat and adds neither a change nor a day.
    if (i > 0 && day.dayNumber == dated[i - 1]->dayNumber) continue;
    if (i > 0) {
      const double change = day.changePercent;
      if (std::isfinite(change) && change > -100.0) {
        // Summing log1p keeps the chain additive: changes of 10% then -2% give ln 1.1 + ln 0.98.
        logValue += std::log1p(change / 100.0);
      } else {
        ++series.daysWithoutChange;
      }
    }
    if (day.weekdayIndex >= 0 && day.weekdayIndex <= 4) {
      series.days.push_back({day.dayNumber, day.weekdayIndex, logValue});
    }
  }
  return series;
}

std::size_t FirstTradingDayFrom(const TradingSeries& series, std::int32_t dayNumber,
                                bool strictly) {
  // With days on a Monday, a Wednesday and the next Monday, the Monday strictly gives index 1, and
  // so does the Tuesday not strictly.
  const auto at = strictly ? std::upper_bound(series.days.begin(), series.days.end(), dayNumber,
                                              [](std::int32_t number, const TradingDay& day) {
                                                return number < day.dayNumber;
                                              })
                           : std::lower_bound(series.days.begin(), series.days.end(), dayNumber,
                                              [](const TradingDay& day, std::int32_t number) {
                                                return day.dayNumber < number;
                                              });
  return static_cast<std::size_t>(at - series.days.begin());
}

}  // namespace dalvex
