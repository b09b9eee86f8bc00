#include "chart/pvalue_histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dalvex {
namespace {

TEST(PValueHistogram, EachBinIsAsHighAsItsCountAndTheLineAtTheUniformHeight) {
  // 40 p-values: 10 in [0, 0.05), 2 in each of bins 1-15; bin 16-19 empty
  // but for p = 1.0, which falls in the last bin; NaN and out-of-range left out.
  std::vector<double> p(10, 0.01);
  for (int bin = 1; bin <= 15; ++bin) {
    p.push_back(bin * 0.05 + 0.01);
    p.push_back(bin * 0.05 + 0.04);
  }
  p.push_back(1.0);
  p.push_back(std::numeric_limits<double>::quiet_NaN());
  p.push_back(-0.5);
  p.push_back(1.5);
  const PValueHistogramLayout layout = LayoutPValueHistogram(p, "t");
  ASSERT_EQ(layout.bins.size(), 20u);
  EXPECT_EQ(layout.binCounts[0], 10);
  for (int bin = 1; bin <= 15; ++bin) EXPECT_EQ(layout.binCounts[bin], 2) << bin;
  EXPECT_EQ(layout.binCounts[16], 0);
  EXPECT_EQ(layout.binCounts[19], 1);
  // Heights in proportion to the counts, all standing on the axis.
  const double unit = layout.bins[0].height / 10;
  ASSERT_GT(unit, 0);
  for (std::size_t bin = 0; bin < 20; ++bin) {
    EXPECT_NEAR(layout.bins[bin].height, unit * layout.binCounts[bin], 1e-9) << bin;
    EXPECT_NEAR(layout.bins[bin].Bottom(), layout.xAxis.from.y, 1e-9) << bin;
  }
  // 41 real p-values: 2.05 a bin if none had an effect.
  ASSERT_TRUE(layout.uniformLine);
  EXPECT_NEAR(layout.xAxis.from.y - layout.uniformLine->from.y, unit * 41.0 / 20, 1e-9);
  EXPECT_FALSE(layout.note);
}

TEST(PValueHistogram, WithoutAnyPValueItSaysSo) {
  const PValueHistogramLayout layout =
      LayoutPValueHistogram({std::numeric_limits<double>::quiet_NaN()}, "t");
  EXPECT_FALSE(layout.uniformLine);
  ASSERT_TRUE(layout.note);
  for (const ChartRect& bin : layout.bins) EXPECT_EQ(bin.height, 0);
}

}  // namespace
}  // namespace dalvex
