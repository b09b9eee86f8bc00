// The weekday chart's geometry: where the boundary between the rise and the
// fall part lies, where the whisker ends, what an empty weekday and an empty
// chart hold. Expected positions are computed here from the plot area's
// corners, not through ShareY.

#include "chart/weekday_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace dalvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-9;

// The y a share should land on: linear between the plot's bottom (0) and top (1).
double ExpectedY(const ChartRect& plot, double share) {
  return plot.y + plot.height - share * plot.height;
}

struct BarCase {
  const char* name;
  std::int64_t rises;
  std::int64_t falls;
  double low;
  double high;
  // Expected:
  bool hasDays;
  double share;
  bool hasWhisker;
  double whiskerLow;  // the shares the whisker's ends stand for
  double whiskerHigh;
  const char* dayCount;
};

const BarCase kBarCases[] = {
    {"AllRises", 12, 0, 0.7575, 1.0, true, 1.0, true, 0.7575, 1.0, "12 天"},
    {"AllFalls", 0, 7, 0.0, 0.3543, true, 0.0, true, 0.0, 0.3543, "7 天"},
    {"ThreeOfFour", 3, 1, 0.3006, 0.9544, true, 0.75, true, 0.3006, 0.9544, "4 天"},
    {"Even", 50, 50, 0.4038, 0.5962, true, 0.5, true, 0.4038, 0.5962, "100 天"},
    {"NoDays", 0, 0, kNaN, kNaN, false, 0, false, 0, 0, "0 天"},
    {"NegativeCountsAreNone", -3, -4, 0.2, 0.4, false, 0, false, 0, 0, "0 天"},
    {"IntervalNotANumber", 2, 3, kNaN, 0.8, true, 0.4, false, 0, 0, "5 天"},
    {"IntervalClampedAndOrdered", 1, 1, 1.2, -0.3, true, 0.5, true, 0.0, 1.0, "2 天"},
};

class WeekdayChartBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(WeekdayChartBarTest, BoundaryAtTheRiseShareAndWhiskerAtTheInterval) {
  const BarCase& c = GetParam();
  for (std::size_t weekday = 0; weekday < 5; ++weekday) {
    SCOPED_TRACE(weekday);
    ChartInput input;
    // Only this weekday carries the case; another carries days so the chart
    // is not the empty one.
    input.weekdays[weekday] = {c.rises, c.falls, c.low, c.high};
    input.weekdays[(weekday + 1) % 5] = {1, 1, 0.1, 0.9};
    const WeekdayChartLayout layout = LayoutWeekdayChart(input);
    const ChartRect& plot = layout.plotArea;
    const WeekdayBar& bar = layout.bars[weekday];

    EXPECT_EQ(bar.dayCount.utf8, c.dayCount);
    // Captions and day counts sit under the plot, centred on the weekday's
    // fifth of it.
    const double centre = plot.x + plot.width * (static_cast<double>(weekday) + 0.5) / 5;
    EXPECT_NEAR(bar.caption.anchor.x, centre, kTolerance);
    EXPECT_NEAR(bar.dayCount.anchor.x, centre, kTolerance);
    EXPECT_GT(bar.caption.anchor.y, plot.Bottom());
    EXPECT_GT(bar.dayCount.anchor.y, bar.caption.anchor.y);

    ASSERT_EQ(bar.hasDays, c.hasDays);
    if (c.hasDays) {
      EXPECT_NEAR(bar.riseShare, c.share, kTolerance);
      const double boundary = ExpectedY(plot, c.share);
      EXPECT_NEAR(bar.boundaryY, boundary, kTolerance);
      // The rise part from the boundary to the axis, the fall part from the
      // top to the boundary: the two fill the plot's height exactly.
      EXPECT_NEAR(bar.rise.y, boundary, kTolerance);
      EXPECT_NEAR(bar.rise.Bottom(), plot.Bottom(), kTolerance);
      EXPECT_NEAR(bar.rise.height, c.share * plot.height, kTolerance);
      EXPECT_NEAR(bar.fall.y, plot.y, kTolerance);
      EXPECT_NEAR(bar.fall.Bottom(), boundary, kTolerance);
      EXPECT_NEAR(bar.fall.height, (1 - c.share) * plot.height, kTolerance);
      EXPECT_EQ(bar.rise.x, bar.fall.x);
      EXPECT_EQ(bar.rise.width, bar.fall.width);
      EXPECT_GT(bar.rise.width, 0);
      EXPECT_NEAR(bar.rise.x + bar.rise.width / 2, centre, kTolerance);
      // Bars stay within their fifth of the plot.
      EXPECT_GE(bar.rise.x, plot.x + plot.width * static_cast<double>(weekday) / 5);
      EXPECT_LE(bar.rise.Right(), plot.x + plot.width * (static_cast<double>(weekday) + 1) / 5);
    }
    ASSERT_EQ(bar.hasWhisker, c.hasWhisker);
    if (c.hasWhisker) {
      EXPECT_NEAR(bar.whisker.from.y, ExpectedY(plot, c.whiskerHigh), kTolerance);
      EXPECT_NEAR(bar.whisker.to.y, ExpectedY(plot, c.whiskerLow), kTolerance);
      EXPECT_NEAR(bar.whisker.from.x, centre, kTolerance);
      EXPECT_NEAR(bar.whisker.to.x, centre, kTolerance);
      EXPECT_EQ(bar.highCap.from.y, bar.whisker.from.y);
      EXPECT_EQ(bar.highCap.to.y, bar.whisker.from.y);
      EXPECT_EQ(bar.lowCap.from.y, bar.whisker.to.y);
      EXPECT_LT(bar.lowCap.from.x, centre);
      EXPECT_GT(bar.lowCap.to.x, centre);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WeekdayChartBarTest, ::testing::ValuesIn(kBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeekdayChartTest, ShareYRunsFromTheBottomToTheTopAndClamps) {
  const ChartRect plot{10, 100, 50, 200};
  EXPECT_EQ(ShareY(plot, 0), 300);
  EXPECT_EQ(ShareY(plot, 1), 100);
  EXPECT_EQ(ShareY(plot, 0.25), 250);
  EXPECT_EQ(ShareY(plot, -1), 300);
  EXPECT_EQ(ShareY(plot, 7), 100);
}

TEST(WeekdayChartTest, AChartWithDaysHasTheHalfLineTheLegendAndNoNote) {
  ChartInput input;
  input.titleUtf8 = "华夏成长混合（000001）  2020-01-01 至 2020-12-31";
  input.weekdays[2] = {5, 3, 0.3, 0.85};
  input.emptyReasonUtf8 = "never shown";
  const WeekdayChartLayout layout = LayoutWeekdayChart(input);
  EXPECT_EQ(layout.title.utf8, input.titleUtf8);
  EXPECT_EQ(layout.title.role, ChartTextRole::kTitle);
  EXPECT_LT(layout.title.anchor.y, layout.plotArea.y);
  EXPECT_FALSE(layout.note.has_value());
  ASSERT_TRUE(layout.halfLine.has_value());
  const double half = layout.plotArea.y + layout.plotArea.height / 2;
  EXPECT_NEAR(layout.halfLine->from.y, half, kTolerance);
  EXPECT_NEAR(layout.halfLine->to.y, half, kTolerance);
  EXPECT_EQ(layout.halfLine->from.x, layout.plotArea.x);
  EXPECT_EQ(layout.halfLine->to.x, layout.plotArea.Right());
  ASSERT_EQ(layout.legend.size(), 3u);
  EXPECT_EQ(layout.legend[0].mark, LegendMark::kRise);
  EXPECT_EQ(layout.legend[1].mark, LegendMark::kFall);
  EXPECT_EQ(layout.legend[2].mark, LegendMark::kInterval);
  for (const LegendEntry& entry : layout.legend) {
    EXPECT_GE(entry.swatch.x, 0);
    EXPECT_LE(entry.label.anchor.x, layout.width);
  }
  // Only Wednesday has days.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(layout.bars[i].hasDays, i == 2) << i;
}

TEST(WeekdayChartTest, WithoutCountedDaysOnlyTheAxesCaptionsAndTheReasonRemain) {
  ChartInput input;
  input.titleUtf8 = "小基金（000003）  成立以来";
  input.emptyReasonUtf8 = "没有可统计的涨跌日：服务已应答，但此范围内没有净值数据";
  const WeekdayChartLayout layout = LayoutWeekdayChart(input);
  ASSERT_TRUE(layout.note.has_value());
  EXPECT_EQ(layout.note->utf8, input.emptyReasonUtf8);
  EXPECT_EQ(layout.note->role, ChartTextRole::kNote);
  // The note is in the middle of the plot and fits within it.
  EXPECT_NEAR(layout.note->anchor.x, layout.plotArea.x + layout.plotArea.width / 2, kTolerance);
  EXPECT_GT(layout.note->anchor.y, layout.plotArea.y);
  EXPECT_LT(layout.note->anchor.y, layout.plotArea.Bottom());
  EXPECT_GT(layout.note->maxWidth, 0);
  EXPECT_LE(layout.note->maxWidth, layout.plotArea.width);
  EXPECT_FALSE(layout.halfLine.has_value());
  EXPECT_TRUE(layout.legend.empty());
  const char* const captions[] = {"周一", "周二", "周三", "周四", "周五"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(layout.bars[i].hasDays);
    EXPECT_FALSE(layout.bars[i].hasWhisker);
    EXPECT_EQ(layout.bars[i].caption.utf8, captions[i]);
  }
  // The axes stay: from the plot's corner along its bottom and its left side.
  EXPECT_EQ(layout.xAxis.from, (ChartPoint{layout.plotArea.x, layout.plotArea.Bottom()}));
  EXPECT_EQ(layout.xAxis.to, (ChartPoint{layout.plotArea.Right(), layout.plotArea.Bottom()}));
  EXPECT_EQ(layout.yAxis.from, (ChartPoint{layout.plotArea.x, layout.plotArea.y}));
  ASSERT_EQ(layout.tickLabels.size(), 5u);
  EXPECT_EQ(layout.tickLabels.front().utf8, "0%");
  EXPECT_EQ(layout.tickLabels[2].utf8, "50%");
  EXPECT_NEAR(layout.tickLabels[2].anchor.y, layout.plotArea.y + layout.plotArea.height / 2,
              kTolerance);
  EXPECT_EQ(layout.tickLabels.back().utf8, "100%");
  EXPECT_NEAR(layout.tickLabels.back().anchor.y, layout.plotArea.y, kTolerance);
}

TEST(WeekdayChartTest, EverythingFitsOnThePanel) {
  ChartInput input;
  input.titleUtf8 = std::string(2000, 'x');
  for (std::size_t i = 0; i < 5; ++i) input.weekdays[i] = {1, 2, 0.05, 0.9};
  const WeekdayChartLayout layout = LayoutWeekdayChart(input);
  EXPECT_EQ(layout.width, kChartWidth);
  EXPECT_EQ(layout.height, kChartHeight);
  // A long title is given a width to be shortened to, inside the panel.
  EXPECT_GT(layout.title.maxWidth, 0);
  EXPECT_LE(layout.title.anchor.x + layout.title.maxWidth, layout.width);
  for (const WeekdayBar& bar : layout.bars) {
    for (const ChartText* text : {&bar.caption, &bar.dayCount}) {
      EXPECT_GT(text->anchor.y - text->size / 2, layout.plotArea.Bottom());
      EXPECT_LT(text->anchor.y + text->size / 2, layout.height);
    }
  }
  for (const LegendEntry& entry : layout.legend) {
    EXPECT_GT(entry.label.anchor.y - entry.label.size / 2, layout.title.anchor.y);
    EXPECT_LT(entry.label.anchor.y + entry.label.size / 2, layout.plotArea.y);
  }
}

TEST(WeekdayChartTest, HugeCountsDoNotOverflow) {
  ChartInput input;
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  input.weekdays[0] = {big, big, 0.4, 0.6};
  const WeekdayChartLayout layout = LayoutWeekdayChart(input);
  ASSERT_TRUE(layout.bars[0].hasDays);
  EXPECT_NEAR(layout.bars[0].riseShare, 0.5, kTolerance);
  EXPECT_FALSE(layout.bars[0].dayCount.utf8.empty());
}

}  // namespace
}  // namespace dalvex

namespace dalvex {
namespace {

// Shares close together (the market pooled): intervals from 49% to 54.5%
// with a tenth of room make 48.45% to 55.05%, too many steps of 1%, so the
// zoomed axis spans 48% to 56% on steps of 2%, and every bar's boundary and
// whisker sits on it.
TEST(WeekdayChartZoomed, TheAxisSpansTheSharesAndKeepsTheHalfLine) {
  ChartInput input;
  const std::int64_t rises[] = {510, 520, 530, 515, 505};
  for (std::size_t i = 0; i < 5; ++i) {
    input.weekdays[i].rises = rises[i];
    input.weekdays[i].falls = 1000 - rises[i];
    input.weekdays[i].intervalLow = rises[i] / 1000.0 - 0.015;
    input.weekdays[i].intervalHigh = rises[i] / 1000.0 + 0.015;
  }
  input.zoomed = true;
  const WeekdayChartLayout layout = LayoutWeekdayChart(input);
  EXPECT_NEAR(layout.range.low, 0.48, 1e-12);
  EXPECT_NEAR(layout.range.high, 0.56, 1e-12);
  ASSERT_EQ(layout.tickLabels.size(), 5u);
  EXPECT_EQ(layout.tickLabels.front().utf8, "48%");
  EXPECT_EQ(layout.tickLabels.back().utf8, "56%");
  const ChartRect& plot = layout.plotArea;
  const auto y = [&plot](double share) {
    return plot.Bottom() - (share - 0.48) / 0.08 * plot.height;
  };
  ASSERT_TRUE(layout.halfLine.has_value());
  EXPECT_NEAR(layout.halfLine->from.y, y(0.5), 1e-9);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(layout.bars[i].boundaryY, y(rises[i] / 1000.0), 1e-9) << i;
    EXPECT_NEAR(layout.bars[i].whisker.from.y, y(rises[i] / 1000.0 + 0.015), 1e-9) << i;
  }
  // Unzoomed, the same shares sit on the whole 0% to 100% axis.
  input.zoomed = false;
  const WeekdayChartLayout whole = LayoutWeekdayChart(input);
  EXPECT_EQ(whole.tickLabels.back().utf8, "100%");
  EXPECT_NEAR(whole.bars[0].boundaryY, ShareY(whole.plotArea, 0.51), 1e-9);
}

}  // namespace
}  // namespace dalvex
