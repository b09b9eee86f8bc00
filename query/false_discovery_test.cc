#include "query/false_discovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dalvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Worked by hand: ten p-values, m = 10. Sorted, p * m / rank is
//   0.001*10/1 = 0.010   0.008*10/2 = 0.040   0.039*10/3 = 0.130
//   0.041*10/4 = 0.1025  0.042*10/5 = 0.084   0.060*10/6 = 0.100
//   0.074*10/7 = 0.1057  0.205*10/8 = 0.25625 0.212*10/9 = 0.2356
//   0.216*10/10 = 0.216
// and each q is the smallest of these from its rank on:
//   0.010 0.040 0.084 0.084 0.084 0.100 0.1057 0.216 0.216 0.216
TEST(BenjaminiHochberg, MatchesAWorkedTable) {
  const std::vector<double> p = {0.039, 0.001, 0.216, 0.041, 0.008,
                                 0.205, 0.042, 0.060, 0.212, 0.074};
  const std::vector<double> expected = {0.084, 0.010, 0.216, 0.084, 0.040,
                                        0.216, 0.084, 0.100, 0.216, 0.074 * 10 / 7};
  const std::vector<double> q = BenjaminiHochbergQValues(p);
  ASSERT_EQ(q.size(), expected.size());
  for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i], expected[i], 1e-12) << i;
}

TEST(BenjaminiHochberg, NaNsTakeNoPartAndTheRestAreCappedAtOne) {
  const std::vector<double> q = BenjaminiHochbergQValues({kNaN, 0.9, 0.01, kNaN, 0.95});
  EXPECT_TRUE(std::isnan(q[0]));
  EXPECT_TRUE(std::isnan(q[3]));
  // m = 3: 0.01*3/1 = 0.03; 0.9*3/2 = 1.35 -> min(1.35, 0.95) = 0.95; 0.95*3/3 = 0.95.
  EXPECT_NEAR(q[2], 0.03, 1e-12);
  EXPECT_NEAR(q[1], 0.95, 1e-12);
  EXPECT_NEAR(q[4], 0.95, 1e-12);
  EXPECT_TRUE(BenjaminiHochbergQValues({}).empty());
  EXPECT_DOUBLE_EQ(BenjaminiHochbergQValues({0.5})[0], 0.5);
  EXPECT_DOUBLE_EQ(BenjaminiHochbergQValues({1.0, 1.0})[0], 1.0);
}

// The same ten p-values: each q times 1 + 1/2 + ... + 1/10 = 2.928968...,
// capped at 1; with NaNs, m counts only the real p-values.
TEST(BenjaminiYekutieli, IsBenjaminiHochbergTimesTheHarmonicSum) {
  const std::vector<double> p = {0.039, 0.001, 0.216, 0.041, 0.008,
                                 0.205, 0.042, 0.060, 0.212, 0.074};
  const double harmonic = 7381.0 / 2520.0;
  const std::vector<double> bh = BenjaminiHochbergQValues(p);
  const std::vector<double> by = BenjaminiYekutieliQValues(p);
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(by[i], std::min(1.0, bh[i] * harmonic), 1e-12) << i;
  }
  EXPECT_NEAR(by[1], 0.010 * harmonic, 1e-12);
  // m = 2: BH gives 0.9 twice, times 1.5 is capped.
  EXPECT_DOUBLE_EQ(BenjaminiYekutieliQValues({0.5, 0.9})[0], 1.0);
  const std::vector<double> withNaN = BenjaminiYekutieliQValues({kNaN, 0.01, 0.02});
  EXPECT_TRUE(std::isnan(withNaN[0]));
  EXPECT_NEAR(withNaN[1], 0.02 * 1.5, 1e-12);  // m = 2: BH 0.02, times 1 + 1/2
}

}  // namespace
}  // namespace dalvex
