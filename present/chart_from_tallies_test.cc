/*
 * Checks the chart input built from weekday tallies against WilsonInterval itself, the layout's
 * bars, whiskers and legend for real counts, and the axes-only chart.
 */
#include "present/chart_from_tallies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "query/weekday_statistics.h"

namespace dalvex {

namespace {

TEST(ChartFromTallies, EachWeekdayCarriesItsCountsAndItsWilsonInterval) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Each weekday tests one case: Monday 30 of 40 days, Tuesday no days, Wednesday only falls,
  // Thursday both counts at the int32 maximum, Friday a negative rise count.
  const WeekdayTallies tallies = {{{30, 10}, {0, 0}, {0, 7}, {kMax, kMax}, {-3, 5}}};
  const ChartInput input = ChartInputFromTallies(tallies);
  EXPECT_TRUE(input.titleUtf8.empty());
  EXPECT_FALSE(input.emptyReasonUtf8.empty());
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(input.weekdays[i].rises, tallies[i].rises);
    EXPECT_EQ(input.weekdays[i].falls, tallies[i].falls);
  }
  const ShareInterval monday = WilsonInterval(30, 40);
  EXPECT_DOUBLE_EQ(input.weekdays[0].intervalLow, monday.low);
  EXPECT_DOUBLE_EQ(input.weekdays[0].intervalHigh, monday.high);
  // Monday's observed share is 30 / 40 = 0.75, so its interval must straddle that value.
  EXPECT_LT(input.weekdays[0].intervalLow, 0.75);
  EXPECT_GT(input.weekdays[0].intervalHigh, 0.75);
  // No days, and counts that make no sense: no interval.
  EXPECT_TRUE(std::isnan(input.weekdays[1].intervalLow));
  EXPECT_TRUE(std::isnan(input.weekdays[4].intervalHigh));
  // All falls: from 0 up; the largest counts do not overflow the sum.
  EXPECT_NEAR(input.weekdays[2].intervalLow, 0.0, 1e-12);
  // Thursday's share is exactly one half over about 4.3 billion days, so its interval closes on
  // 0.5 within 1e-4.
  EXPECT_NEAR(input.weekdays[3].intervalLow, 0.5, 1e-4);
  EXPECT_NEAR(input.weekdays[3].intervalHigh, 0.5, 1e-4);
}

TEST(ChartFromTallies, TheChartOfCountsHasBarsOnlyWhereThereAreDays) {
  // Monday's 3 up and 1 down give riseShare 3 / 4 = 0.75; Tuesday without days keeps its slot,
  // undrawn, with a day count still reading zero.
  const WeekdayChartLayout layout = ChartOfTallies({{{3, 1}, {0, 0}, {0, 2}, {5, 0}, {0, 0}}});
  EXPECT_TRUE(layout.bars[0].hasDays);
  EXPECT_DOUBLE_EQ(layout.bars[0].riseShare, 0.75);
  EXPECT_FALSE(layout.bars[1].hasDays);
  EXPECT_EQ(layout.bars[1].dayCount.utf8, "0 天");
  EXPECT_TRUE(layout.bars[3].hasWhisker);
  EXPECT_TRUE(layout.halfLine.has_value());
  EXPECT_EQ(layout.legend.size(), 3u);
}

TEST(ChartFromTallies, TheEmptyChartHasItsAxesAndNothingElse) {
  const WeekdayChartLayout layout = AxesOnlyChart();
  // The empty layout still produces five ticks and labels and a plot area of positive width.
  EXPECT_EQ(layout.ticks.size(), 5u);
  EXPECT_EQ(layout.tickLabels.size(), 5u);
  EXPECT_GT(layout.plotArea.width, 0);
  for (const WeekdayBar& bar : layout.bars) {
    EXPECT_FALSE(bar.hasDays);
    EXPECT_FALSE(bar.hasWhisker);
    EXPECT_FALSE(bar.caption.utf8.empty());
    EXPECT_TRUE(bar.dayCount.utf8.empty());
  }
  EXPECT_FALSE(layout.halfLine.has_value());
  EXPECT_TRUE(layout.legend.empty());
  EXPECT_FALSE(layout.note.has_value());
  EXPECT_TRUE(layout.title.utf8.empty());
}

}  // namespace

}  // namespace dalvex
