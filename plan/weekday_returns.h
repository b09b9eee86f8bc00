#pragma once
// Returns, not only signs: per weekday the mean daily change of the trading
// days in the series, with a Newey-West standard error (the days regressed
// on the five weekdays, Bartlett weights to lag L = floor(4 (T/100)^(2/9)),
// T the number of days), so that volatile spells and the autocorrelation of
// daily changes do not make the means look surer than they are; a Wald test
// that the five means are equal, on the same covariance, against a
// chi-square with 4 degrees of freedom; and beside it the Kruskal-Wallis
// rank test (ties given their mean rank and corrected for), which asks the
// same of the changes' ranks and cares nothing for outliers.

#include <array>
#include <cstdint>
#include <limits>

#include "query/history_day.h"

namespace dalvex {

struct WeekdayReturns {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  std::array<std::int64_t, 5> days{};  // Monday to Friday days with a change
  std::array<double, 5> meanPercent{kNaN, kNaN, kNaN, kNaN, kNaN};
  std::array<double, 5> standardError{kNaN, kNaN, kNaN, kNaN, kNaN};  // Newey-West
  int lag = 0;
  double waldStatistic = kNaN, waldPValue = kNaN;           // equal means
  double kruskalWallis = kNaN, kruskalWallisPValue = kNaN;  // equal ranks
};

// Over the days' changes (NaN changes and weekend days left out), in date
// order; each date once (the first listed).
WeekdayReturns ComputeWeekdayReturns(const HistoryDays& days);

}  // namespace dalvex
