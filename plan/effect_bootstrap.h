#pragma once
// How sure the weekday effects are (weekday_effect.h), by a moving block
// bootstrap over weeks: the weeks are resampled in blocks of consecutive
// weeks (b = the cube root of the number of weeks, rounded, at least 1),
// blocks starting at any week with equal chance and wrapping from the last
// week to the first (a circular block bootstrap, so the first and last
// weeks are drawn as often as the others), until as many weeks as the
// series has are drawn. Blocks keep together what hangs together in
// time: the days of a week, the overlapping five-day windows, volatile
// spells. The generator is seeded, so a run can be repeated.
//
// The spread of the resampled effects is an estimate made of about
// m = weeks / b independent blocks, so the 95% interval is the effect plus
// and minus the t quantile with m - 1 degrees of freedom times that spread.
//
// Whether the weekdays differ at all is Hotelling's T2 on the four
// differences Monday-Friday ... Thursday-Friday with their covariance from
// the same resamples, (m - 4) / (4 (m - 1)) T2 against F(4, m - 4).

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "plan/weekday_effect.h"

namespace dalvex {

struct BootstrapSettings {
  int resamples = 2000;
  int blockWeeks = 0;  // 0: the cube root of the number of weeks
  std::uint64_t seed = 20261213;
};

// Fewer weeks than this give effects but no intervals and no test.
inline constexpr std::int64_t kFewestWeeksForIntervals = 10;

struct WeekdayEffects {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  std::int64_t weeks = 0;  // calendar weeks from the first order with a deviation to the last
  int blockWeeks = 0;
  int resamples = 0;
  std::array<std::int64_t, 5> orders{};  // orders with a deviation, per weekday
  std::array<double, 5> effect{kNaN, kNaN, kNaN, kNaN, kNaN};  // percent
  std::array<double, 5> low{kNaN, kNaN, kNaN, kNaN, kNaN};     // 95% interval
  std::array<double, 5> high{kNaN, kNaN, kNaN, kNaN, kNaN};
  int best = -1;  // the weekday of the largest effect, -1 without any
  int worst = -1;
  // effect[best] - effect[worst], with the percentile interval of the same
  // difference (the same two weekdays) over the resamples.
  double bestMinusWorst = kNaN, bestMinusWorstLow = kNaN, bestMinusWorstHigh = kNaN;
  double jointStatistic = kNaN;  // the Wald statistic
  double jointPValue = kNaN;     // that the five effects are equal

  bool HasIntervals() const { return resamples > 0; }
};

WeekdayEffects EstimateWeekdayEffects(const std::vector<DeviationWeek>& weeks,
                                      const BootstrapSettings& settings);

}  // namespace dalvex
