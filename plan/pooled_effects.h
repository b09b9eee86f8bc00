#pragma once
// The weekday effect of a whole market: every fund's deviations
// (weekday_effect.h) pooled per weekday, with an interval that treats one
// calendar week, not one fund-week, as the unit. Funds move together, so
// their deviations in one week are far from independent.
//
// The effect is -100 x the pooled sum of deviations over their count; its
// interval is the cluster-robust one with the week as the cluster,
//   se^2 = K / (K - 1) * sum over weeks of (s_k - e * n_k)^2 / N^2,
// K weeks, s_k the week's summed deviations, n_k their count, N = sum n_k,
// e the pooled mean; the 95% interval is the effect plus and minus
// t(0.975, K - 1) x 100 x se.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "plan/weekday_effect.h"

namespace dalvex {

struct PooledEffect {
  double effect;  // percent, NaN without orders
  double low;
  double high;
  std::int64_t orders;  // fund-orders with a deviation
  std::int64_t weeks;   // weeks with at least one
};

class PooledEffects {
 public:
  void Add(const std::vector<DeviationWeek>& weeks);
  std::array<PooledEffect, 5> Effects() const;

 private:
  struct WeekSums {
    std::array<double, 5> sum{};
    std::array<std::int64_t, 5> count{};
  };
  std::unordered_map<std::int64_t, WeekSums> byWeek_;
};

}  // namespace dalvex
