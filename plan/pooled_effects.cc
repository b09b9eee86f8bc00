/*
 * Accumulates deviations per calendar week across funds, then derives each weekday's pooled effect
 * with a week-clustered interval. Add may be called once per fund in any order, because funds'
 * entries for the same week merge into one cluster.
 */
#include "plan/pooled_effects.h"

#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <limits>

namespace dalvex {

void PooledEffects::Add(const std::vector<DeviationWeek>& weeks) {
  for (const DeviationWeek& week : weeks) {
    // operator[] creates a zeroed entry for a week seen first, so a week's sums add up over every
    // fund added.
    WeekSums& sums = byWeek_[week.week];
    for (std::size_t w = 0; w < 5; ++w) {
      sums.sum[w] += week.sum[w];
      sums.count[w] += week.count[w];
    }
  }
}

std::array<PooledEffect, 5> PooledEffects::Effects() const {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::array<PooledEffect, 5> effects{};
  for (std::size_t w = 0; w < 5; ++w) {
    double sum = 0;
    std::int64_t count = 0, weeks = 0;
    for (const auto& [week, sums] : byWeek_) {
      // A week without orders on this weekday is no cluster for it, so K and the spread count only
      // weeks that have some.
      if (sums.count[w] == 0) continue;
      sum += sums.sum[w];
      count += sums.count[w];
      ++weeks;
    }
    PooledEffect& effect = effects[w];
    effect = {kNaN, kNaN, kNaN, count, weeks};
    if (count == 0) continue;
    const double mean = sum / static_cast<double>(count);
    effect.effect = -100.0 * mean;
    // A single week leaves K - 1 = 0 degrees of freedom, so the bounds stay NaN.
    if (weeks < 2) continue;
    double spread = 0;
    for (const auto& [week, sums] : byWeek_) {
      if (sums.count[w] == 0) continue;
      // The week's sum less its share at the pooled mean: a sum of 0.3 over 3 orders with mean
      // 0.05 gives 0.3 - 0.15 = 0.15.
      const double residual = sums.sum[w] - mean * static_cast<double>(sums.count[w]);
      spread += residual * residual;
    }
    const double k = static_cast<double>(weeks);
    const double se = std::sqrt(k / (k - 1) * spread) / static_cast<double>(count) * 100.0;
    const double t = boost::math::quantile(boost::math::students_t(k - 1), 0.975);
    effect.low = effect.effect - t * se;
    effect.high = effect.effect + t * se;
  }
  return effects;
}

}  // namespace dalvex
