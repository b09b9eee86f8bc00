/*
 * Turns a fund's collected days and weekday tallies into per-weekday statistics and a chi-square
 * verdict. ComputeWeekdayStatistics groups each day's percent change by weekday for a mean and a
 * median, and takes rise shares with Wilson 95% intervals from the tallies. It then calls
 * TestIndependence on a weekdays-by-rise/fall table, whose p-value comes from ChiSquareUpperTail.
 * VerdictText formats that test for the user.
 */
#include "query/weekday_statistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include "query/weekday_tally.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

namespace policies = boost::math::policies;
// Errors come back as NaN or infinity with errno set, never as exceptions.
using NoThrowPolicy = policies::policy<policies::domain_error<policies::errno_on_error>,
                                       policies::overflow_error<policies::errno_on_error>,
                                       policies::evaluation_error<policies::errno_on_error>>;

// Reorders `values` in place with nth_element; for an even count the lower middle is the largest
// element left of the upper one. E.g. {4,1,3,2}: middle 2, upper 3, lower 2, median 2.5.
double Median(std::vector<double>& values) {
  if (values.empty()) return WeekdayStatistics::kNaN;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return lower + (upper - lower) / 2.0;
}

double Mean(const std::vector<double>& values) {
  if (values.empty()) return WeekdayStatistics::kNaN;
  // Accumulates in long double, at least as precise as double, before the single division.
  long double sum = 0;
  for (const double value : values) sum += value;
  return static_cast<double>(sum / static_cast<long double>(values.size()));
}

// The two-sided 95% normal quantile, 1.959963984540054.
double NormalQuantile975() {
  // Computed on the first call only and kept in the function-local static.
  static const double z =
      boost::math::quantile(boost::math::normal_distribution<double, NoThrowPolicy>(), 0.975);
  return z;
}

// `value` as text: `digits` significant digits ('g') or digits after the
// point ('f').
Text NumberText(double value, std::chars_format format, int digits) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, format, digits);
  // to_chars fails when 64 characters are too few, e.g. 1e100 in fixed format with 2 decimals; the
  // text is then "?".
  if (written.ec != std::errc()) return Text("?");
  return Text(buffer, written.ptr);
}

}  // namespace

double ChiSquareUpperTail(double statistic, int degreesOfFreedom) {
  // Negative, infinite or NaN statistics and degrees below 1 give NaN before Boost sees them.
  if (degreesOfFreedom < 1 || !std::isfinite(statistic) || statistic < 0) {
    return WeekdayStatistics::kNaN;
  }
  // Any exception escaping the distribution code also becomes NaN.
  try {
    const boost::math::chi_squared_distribution<double, NoThrowPolicy> distribution(
        degreesOfFreedom);
    // complement gives the upper tail directly rather than 1 minus the cdf, which keeps tiny
    // p-values from rounding to 0.
    return boost::math::cdf(boost::math::complement(distribution, statistic));
  } catch (...) {
    return WeekdayStatistics::kNaN;
  }
}

// E.g. 7 of 10: share 0.7, z² ≈ 3.8415, denominator ≈ 1.384, centre ≈ 0.644, half width ≈ 0.248,
// interval ≈ 0.397 to 0.892.
ShareInterval WilsonInterval(std::int64_t successes, std::int64_t trials) {
  if (trials <= 0 || successes < 0 || successes > trials) return {};
  const double n = static_cast<double>(trials);
  const double share = static_cast<double>(successes) / n;
  const double z = NormalQuantile975();
  const double z2 = z * z;
  const double denominator = 1.0 + z2 / n;
  const double centre = (share + z2 / (2.0 * n)) / denominator;
  const double halfWidth =
      z * std::sqrt(share * (1.0 - share) / n + z2 / (4.0 * n * n)) / denominator;
  // The clamp keeps rounding from pushing a bound outside 0..1 at shares of 0 or 1.
  return {std::max(0.0, centre - halfWidth), std::min(1.0, centre + halfWidth)};
}

IndependenceTest TestIndependence(const WeekdayTallies& tallies) {
  IndependenceTest test;
  double riseTotal = 0;
  double fallTotal = 0;
  int weekdaysWithDays = 0;
  for (const WeekdayTally& tally : tallies) {
    riseTotal += tally.rises;
    fallTotal += tally.falls;
    if (tally.rises + std::int64_t{tally.falls} > 0) ++weekdaysWithDays;
  }
  const double total = riseTotal + fallTotal;
  // With fewer than two weekdays, or only rises or only falls, an expected count would be zero or
  // no freedom is left; the test is returned as constructed.
  if (weekdaysWithDays < 2 || riseTotal == 0 || fallTotal == 0) return test;

  double statistic = 0;
  // No expected count exceeds the total, so it is a safe starting point for the minimum.
  double smallestExpected = total;
  for (const WeekdayTally& tally : tallies) {
    const double rowTotal = static_cast<double>(tally.rises) + tally.falls;
    // Empty weekdays add no term and, through weekdaysWithDays, no degree of freedom.
    if (rowTotal == 0) continue;
    const double expectedRises = rowTotal * riseTotal / total;
    const double expectedFalls = rowTotal * fallTotal / total;
    const double riseGap = tally.rises - expectedRises;
    const double fallGap = tally.falls - expectedFalls;
    // E.g. Monday 30 rises 10 falls, Tuesday 10 rises 30 falls: every expected count is 20, each
    // term 100/20 = 5, statistic 20 with 1 degree, p ≈ 7.7e-6.
    statistic += riseGap * riseGap / expectedRises + fallGap * fallGap / expectedFalls;
    smallestExpected = std::min({smallestExpected, expectedRises, expectedFalls});
  }
  test.possible = true;
  test.chiSquare = statistic;
  test.degreesOfFreedom = weekdaysWithDays - 1;  // (rows - 1) x (2 columns - 1)
  test.pValue = ChiSquareUpperTail(statistic, test.degreesOfFreedom);
  test.smallestExpected = smallestExpected;
  // A NaN p-value compares false, so it is never significant.
  test.significant = test.pValue <= kSignificanceLevel;
  return test;
}

FundStatistics ComputeWeekdayStatistics(const HistoryDays& days, const WeekdayTallies& tallies) {
  FundStatistics statistics;
  std::array<std::vector<double>, 5> changes;
  for (const HistoryDay& day : days) {
    const int index = day.weekdayIndex;
    if (index < 0) continue;
    const auto slot = static_cast<std::size_t>(index);
    const bool hasChange = !std::isnan(day.changePercent);
    if (hasChange) changes[slot].push_back(day.changePercent);
    // A day is flat when neither flag is set and its change is missing or exactly zero.
    if (!day.rise && !day.fall && (!hasChange || day.changePercent == 0.0)) {
      ++statistics.weekdays[slot].flatDays;
    }
  }
  for (std::size_t i = 0; i < statistics.weekdays.size(); ++i) {
    WeekdayStatistics& weekday = statistics.weekdays[i];
    // Rises and falls come from the tallies passed in, while changes and flat days come from
    // `days`; the two sources are not checked against each other.
    weekday.rises = tallies[i].rises;
    weekday.falls = tallies[i].falls;
    weekday.changeDays = static_cast<std::int64_t>(changes[i].size());
    weekday.meanChangePercent = Mean(changes[i]);
    weekday.medianChangePercent = Median(changes[i]);
    const std::int64_t counted = std::int64_t{weekday.rises} + weekday.falls;
    // With no counted days, riseShare and its interval keep their defaults.
    if (counted > 0) {
      weekday.riseShare = static_cast<double>(weekday.rises) / static_cast<double>(counted);
      const ShareInterval interval = WilsonInterval(weekday.rises, counted);
      weekday.riseShareLow = interval.low;
      weekday.riseShareHigh = interval.high;
    }
  }
  statistics.independence = TestIndependence(tallies);
  return statistics;
}

Text VerdictText(const IndependenceTest& test) {
  // A NaN p-value also falls back to the cannot-test text.
  if (!test.possible || std::isnan(test.pValue)) {
    return Utf8Literal("无法检验：只有一个星期有涨跌数据，或只有涨、只有跌");
  }
  // Below 0.001 only a bound is shown; e.g. 7.7e-6 reads "p < 0.001", while 0.0432 reads "p =
  // 0.0432".
  const Text pText =
      test.pValue < 0.001
          ? Text("p < 0.001")
          : ConcatText("p = ", NumberText(test.pValue, std::chars_format::general, 3));
  // The integer degrees print in general format without a point, e.g. "1".
  Text out = ConcatText(
      test.significant ? Utf8Literal("差异显著") : Utf8Literal("差异不显著"), Utf8Literal("，"),
      pText, Utf8Literal("（卡方 "), NumberText(test.chiSquare, std::chars_format::fixed, 2),
      Utf8Literal("，自由度 "), NumberText(test.degreesOfFreedom, std::chars_format::general, 6),
      Utf8Literal("，α = "), NumberText(kSignificanceLevel, std::chars_format::general, 3),
      Utf8Literal("）"));
  // Any expected count below 5 makes the chi-square approximation weak, so a caution is appended.
  if (test.smallestExpected < 5.0) out += Utf8Literal("；期望频数小于 5，结果仅供参考");
  return out;
}

}  // namespace dalvex
