/*
 * Checks LayoutEffectChart's geometry against hand-worked numbers and the display's bar colours.
 * The shared input has Monday +0.05, Tuesday -0.12, Wednesday +0.2, Thursday exactly 0 and Friday
 * NaN; Wednesday's upper interval end, 0.32, is the furthest value and sets the scale to 0.5. The
 * last test gives no finite value at all to reach the smallest scale and the note.
 */
#include "chart/effect_chart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chart/chart_display.h"

namespace dalvex {
namespace {

EffectChartInput Input() {
  EffectChartInput input;
  input.titleUtf8 = "基金（000001）  成立以来";
  input.effect = {0.05, -0.12, 0.2, 0.0, NAN};
  input.low = {-0.1, -0.3, 0.08, -0.15, NAN};
  input.high = {0.2, 0.06, 0.32, 0.15, NAN};
  input.verdictUtf8 = "定投：周三买入平均多得 0.20% 份额，超出随机波动";
  return input;
}

TEST(EffectChart, BarsStandOnTheZeroLineAndTheScaleHoldsEveryInterval) {
  const EffectChartLayout layout = LayoutEffectChart(Input());
  const double zero = layout.zeroLine.from.y;
  EXPECT_NEAR(zero, layout.plotArea.y + layout.plotArea.height / 2, 1e-9);
  // The furthest whisker end (0.32) is inside the plot, the scale a round 0.5.
  EXPECT_EQ(layout.tickLabels.front().utf8, "-0.50%");
  EXPECT_EQ(layout.tickLabels.back().utf8, "+0.50%");
  // Half the plot height covers 0.5 percent, so one percent is this many chart units.
  const double unit = layout.plotArea.height / 2 / 0.5;  // chart units per percent
  // Bars above zero end at the zero line and bars below start there; Thursday's zero effect gives
  // a bar of zero height at the line.
  const struct {
    int weekday;
    bool above;
    double top, bottom;
  } bars[] = {{0, true, zero - 0.05 * unit, zero},
              {1, false, zero, zero + 0.12 * unit},
              {2, true, zero - 0.2 * unit, zero},
              {3, true, zero, zero}};
  for (const auto& b : bars) {
    const EffectBar& bar = layout.bars[b.weekday];
    ASSERT_TRUE(bar.hasEffect) << b.weekday;
    EXPECT_EQ(bar.aboveZero, b.above) << b.weekday;
    EXPECT_NEAR(bar.bar.y, b.top, 1e-9) << b.weekday;
    EXPECT_NEAR(bar.bar.Bottom(), b.bottom, 1e-9) << b.weekday;
    EXPECT_TRUE(bar.hasWhisker);
  }
  // The whisker runs from its high end (0.32) down to its low end (0.08).
  EXPECT_NEAR(layout.bars[2].whisker.from.y, zero - 0.32 * unit, 1e-9);
  EXPECT_NEAR(layout.bars[2].whisker.to.y, zero - 0.08 * unit, 1e-9);
  // Friday's NaN effect leaves no bar, but its caption is still set.
  EXPECT_FALSE(layout.bars[4].hasEffect);
  EXPECT_EQ(layout.bars[4].caption.utf8, "周五");
  EXPECT_EQ(layout.bars[1].value.utf8, "-0.12%");
  EXPECT_EQ(layout.verdict.utf8, Input().verdictUtf8);
  EXPECT_FALSE(layout.note.has_value());
}

TEST(EffectChart, TheDisplayColoursMoreUnitsRedAndFewerGreen) {
  const ChartDisplay display = DisplayChart(LayoutEffectChart(Input()));
  int red = 0, green = 0;
  bool verdictWritten = false;
  for (const DisplayItem& item : display.items) {
    if (const auto* rect = std::get_if<FilledRect>(&item)) {
      // Adding the comparisons counts each matching fill as 1.
      red += rect->colour == kRiseColour;
      green += rect->colour == kFallColour;
    } else if (const auto* text = std::get_if<PlacedText>(&item)) {
      verdictWritten = verdictWritten || text->text.utf8 == Input().verdictUtf8;
    }
  }
  EXPECT_EQ(red, 3);  // Monday, Wednesday, and Thursday's empty bar at zero
  EXPECT_EQ(green, 1);
  EXPECT_TRUE(verdictWritten);
}

// With every value NaN the layout must show the given reason and fall back to the smallest scale.
TEST(EffectChart, WithoutEffectsItSaysWhy) {
  EffectChartInput input;
  input.effect.fill(NAN);
  input.low.fill(NAN);
  input.high.fill(NAN);
  input.emptyReasonUtf8 = "数据太少";
  const EffectChartLayout layout = LayoutEffectChart(input);
  ASSERT_TRUE(layout.note.has_value());
  EXPECT_EQ(layout.note->utf8, "数据太少");
  EXPECT_EQ(layout.tickLabels.back().utf8, "+0.05%");  // the smallest scale
  for (const EffectBar& bar : layout.bars) EXPECT_FALSE(bar.hasEffect);
}

}  // namespace
}  // namespace dalvex
