#pragma once
// What the fifteen weekday numbers do not say. Per weekday: how large the
// day's change tends to be (mean and median), how many days were flat, and
// how sure the rise share is (a 95% Wilson interval). Across the weekdays:
// whether rising or falling depends on the weekday at all, by a chi-square
// test of independence on the 5 x 2 table of rises and falls.
//
// The rises and falls are the tally's own counts (TallyDays), so these
// figures always agree with the window's labels. A day belongs to the
// weekday the tally would put it under: dated by TextToDate, weekend days
// left out, a day without a valid date under Friday.

#include <array>
#include <cstdint>
#include <limits>

#include "query/history_day.h"
#include "query/weekday_tally.h"
#include "text/text_types.h"

namespace dalvex {

inline constexpr double kSignificanceLevel = 0.05;  // alpha of the independence test

struct WeekdayStatistics {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  std::int32_t rises = 0;  // the tally's counts
  std::int32_t falls = 0;
  // Days of this weekday that are neither a rise nor a fall and whose change
  // is zero or not given ("0.00", "" or no rate cell): the days the net value
  // did not move. A day with neither mark but a nonzero change is not flat.
  std::int64_t flatDays = 0;
  // Days of this weekday whose change is a number; the mean and the median
  // are taken over them (NaN when there are none).
  std::int64_t changeDays = 0;
  double meanChangePercent = kNaN;
  double medianChangePercent = kNaN;
  // rises / (rises + falls) and its 95% Wilson score interval; NaN when the
  // weekday has no counted day.
  double riseShare = kNaN;
  double riseShareLow = kNaN;
  double riseShareHigh = kNaN;
};

struct IndependenceTest {
  // False when the table has fewer than two weekdays with counted days, or
  // no rise or no fall at all: there is nothing to compare, no p-value.
  bool possible = false;
  double chiSquare = WeekdayStatistics::kNaN;
  int degreesOfFreedom = 0;  // (weekdays with days - 1) x (1), as the table allows
  double pValue = WeekdayStatistics::kNaN;
  // The smallest expected count; below 5 the chi-square approximation is rough.
  double smallestExpected = WeekdayStatistics::kNaN;
  bool significant = false;  // p <= kSignificanceLevel
};

struct FundStatistics {
  std::array<WeekdayStatistics, 5> weekdays{};  // [0] Monday ... [4] Friday
  IndependenceTest independence;
};

// Everything above for the days of one query and the tally made of them.
FundStatistics ComputeWeekdayStatistics(const HistoryDays& days, const WeekdayTallies& tallies);

// The chi-square test of independence of rise/fall and weekday. Weekdays
// without counted days are left out of the table (their expected counts
// would be zero), and the degrees of freedom shrink with them.
IndependenceTest TestIndependence(const WeekdayTallies& tallies);

// P(X >= statistic) for X chi-square distributed with `degreesOfFreedom`;
// NaN for a negative or non-finite statistic or degrees of freedom below 1.
double ChiSquareUpperTail(double statistic, int degreesOfFreedom);

struct ShareInterval {
  double low = WeekdayStatistics::kNaN;
  double high = WeekdayStatistics::kNaN;
};
// The 95% Wilson score interval of `successes` out of `trials`; NaN bounds
// when trials is 0 or the counts make no sense.
ShareInterval WilsonInterval(std::int64_t successes, std::int64_t trials);

// The one-line verdict in code page 936, e.g.
// "差异不显著，p = 0.406（卡方 4.00，自由度 4，α = 0.05）".
Text VerdictText(const IndependenceTest& test);

}  // namespace dalvex
