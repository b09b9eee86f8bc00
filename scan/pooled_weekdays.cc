/*
 * Tallies fund-days into per-weekday totals and per-date counts, then derives date-clustered 95%
 * intervals for each weekday's rise share. Add may be called once per fund in any order; Intervals
 * reads both tallies.
 */
#include "scan/pooled_weekdays.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace dalvex {

void PooledWeekdays::Add(const HistoryDays& days) {
  for (const HistoryDay& day : days) {
    // Weekday indexes outside 0 to 4, and days with neither a rise nor a fall, add nothing, not
    // even a date.
    if (day.weekdayIndex < 0 || day.weekdayIndex > 4) continue;
    if (!day.rise && !day.fall) continue;
    // Every fund adds to the same entry for a date number, making each date one cluster.
    DateCounts& counts = byDate_[day.dayNumber];
    counts.weekday = day.weekdayIndex;
    const auto weekday = static_cast<std::size_t>(day.weekdayIndex);
    if (day.rise) {
      ++counts.rises;
      ++rises_[weekday];
    }
    if (day.fall) {
      ++counts.falls;
      ++falls_[weekday];
    }
  }
}

// This scans every date held, so its cost grows with the number of dates.
std::int64_t PooledWeekdays::Dates(std::size_t weekday) const {
  std::int64_t dates = 0;
  for (const auto& [date, counts] : byDate_) {
    if (static_cast<std::size_t>(counts.weekday) == weekday) ++dates;
  }
  return dates;
}

std::array<ShareInterval, 5> PooledWeekdays::Intervals() const {
  std::array<ShareInterval, 5> intervals{};
  std::array<double, 5> share{};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::int64_t total = rises_[i] + falls_[i];
    share[i] = total > 0 ? static_cast<double>(rises_[i]) / static_cast<double>(total)
                         : WeekdayStatistics::kNaN;
  }
  std::array<double, 5> squares{};
  std::array<std::int64_t, 5> dates{};
  for (const auto& [date, counts] : byDate_) {
    const auto i = static_cast<std::size_t>(counts.weekday);
    const double residual = static_cast<double>(counts.rises) -
                            share[i] * static_cast<double>(counts.rises + counts.falls);
    squares[i] += residual * residual;
    ++dates[i];
  }
  for (std::size_t i = 0; i < 5; ++i) {
    const double total = static_cast<double>(rises_[i] + falls_[i]);
    if (!(total > 0)) continue;
    // One date leaves d - 1 zero, with no degrees of freedom for t, so the interval becomes [0,
    // 1].
    if (dates[i] < 2) {
      intervals[i] = {0.0, 1.0};
      continue;
    }
    const double d = static_cast<double>(dates[i]);
    // Example: two dates with 3 of 4 and 1 of 4 rises give share 0.5, residuals 1 and -1, squares
    // 2, and se = sqrt(2 * 2) / 8 = 0.25.
    const double se = std::sqrt(d / (d - 1.0) * squares[i]) / total;
    const boost::math::students_t t(d - 1.0);
    const double half = boost::math::quantile(t, 0.975) * se;
    intervals[i] = {std::max(0.0, share[i] - half), std::min(1.0, share[i] + half)};
  }
  return intervals;
}

}  // namespace dalvex
