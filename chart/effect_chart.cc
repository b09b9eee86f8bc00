/*
 * Lays out the purchase-plan chart: five weekday bars measured from a zero line across the middle
 * of the plot, each with an optional whisker, on a scale symmetric about zero. ScaleTop finds the
 * largest absolute value among the finite effects and interval ends, adds 10% and rounds it up to
 * a round step; EffectScale turns percent into y with that top, and LayoutTicks and LayoutBar
 * place ticks and bars through it. LayoutEffectChart fixes the frame, title, legend and verdict,
 * builds all five bars, and adds a note when none has a finite effect.
 */
#include "chart/effect_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/weekday_chart.h"

namespace dalvex {

namespace {

// The plot spans x from 72 to 24 short of the width and y from 76 to 96 above the bottom; that
// lower band holds the captions at +18, the values at +38 and the verdict at +66.
constexpr double kLeft = 72;
constexpr double kRight = kChartWidth - 24;
constexpr double kTop = 76;
constexpr double kBottom = kChartHeight - 96;
constexpr double kTickLength = 6;
constexpr double kCapHalfWidth = 8;

const char* const kWeekdayNames[] = {"周一", "周二", "周三", "周四", "周五"};

// A value that rounds to zero at two decimals, such as -0.001, would print as "-0.00%", so it is
// shown unsigned as "0.00%".
std::string Percent(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.*f%%", decimals, value);
  const std::string shown = text;
  return shown == "-0.00%" || shown == "+0.00%" ? "0.00%" : shown;
}

// The largest distance from zero any bar or whisker reaches, rounded up to
// a step of 1, 2 or 5 times a power of ten, at least 0.05%.
double ScaleTop(const EffectChartInput& input) {
  // NaN and infinite values are skipped; with none finite the reach stays 0 and the 0.05 floor
  // sets the scale.
  double reach = 0;
  for (std::size_t w = 0; w < 5; ++w) {
    for (const double value : {input.effect[w], input.low[w], input.high[w]}) {
      if (std::isfinite(value)) reach = std::max(reach, std::fabs(value));
    }
  }
  // Example: the largest value 0.32 becomes 0.352, the power is 0.1, steps 0.1 and 0.2 are too
  // small, so the top is 0.5; an all-NaN input gives 0.05, power 0.01, step 5, top 0.05.
  reach = std::max(reach * 1.1, 0.05);
  const double power = std::pow(10.0, std::floor(std::log10(reach)));
  for (const double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= reach) return step * power;
  }
  return 10 * power;
}

// Percent to y: zero in the middle of the plot, +top at its top, -top at
// its bottom; values beyond are held at the edge.
struct EffectScale {
  double top;
  // With top 0.5, +0.5 maps to kTop, -0.5 to kBottom and 0 to the middle; clamping keeps an
  // out-of-range whisker end on the plot's edge.
  double Y(double percent) const {
    const double middle = (kTop + kBottom) / 2;
    return middle - (kBottom - kTop) / 2 * std::clamp(percent, -top, top) / top;
  }
};

void LayoutTicks(const EffectScale& scale, EffectChartLayout& layout) {
  // Five ticks at -top, -top/2, 0, +top/2 and +top; top 0.5 labels them -0.50%, -0.25%, 0, +0.25%,
  // +0.50%, and a top of 1 or more uses one decimal.
  const int decimals = scale.top >= 1 ? 1 : 2;
  for (int i = -2; i <= 2; ++i) {
    const double value = scale.top * i / 2;
    const double y = scale.Y(value);
    layout.ticks.push_back({{kLeft - kTickLength, y}, {kLeft, y}});
    layout.tickLabels.push_back({i == 0 ? std::string("0") : Percent(value, decimals),
                                 {kLeft - kTickLength - 4, y},
                                 ChartTextAlign::kEnd,
                                 ChartTextRole::kAxis,
                                 12,
                                 0});
  }
}

// Weekday `w`'s bar from the zero line, its value under the caption and its
// whisker.
EffectBar LayoutBar(const EffectChartInput& input, std::size_t w, const EffectScale& scale) {
  EffectBar bar;
  // Each weekday gets a fifth of the plot width, its bar half of that, and its caption and value
  // may be no wider than the slot.
  const double slot = (kRight - kLeft) / 5;
  const double centre = kLeft + slot * (static_cast<double>(w) + 0.5);
  const double barWidth = slot * 0.5;
  bar.caption = {kWeekdayNames[w],
                 {centre, kBottom + 18},
                 ChartTextAlign::kCenter,
                 ChartTextRole::kCaption,
                 14,
                 slot};
  const double effect = input.effect[w];
  // A non-finite effect leaves only the caption; the value stays empty, so the display writes
  // nothing for it.
  if (!std::isfinite(effect)) return bar;
  bar.hasEffect = true;
  bar.aboveZero = effect >= 0;
  const double zero = scale.Y(0);
  const double y = scale.Y(effect);
  // The top is whichever of zero and the effect is higher on the panel, so bars above and below
  // zero both get a positive height.
  bar.bar = {centre - barWidth / 2, std::min(y, zero), barWidth, std::fabs(zero - y)};
  bar.value = {Percent(effect, 2),
               {centre, kBottom + 38},
               ChartTextAlign::kCenter,
               ChartTextRole::kDayCount,
               12,
               slot};
  // A whisker needs both ends finite and is only reached when the effect itself is finite.
  if (std::isfinite(input.low[w]) && std::isfinite(input.high[w])) {
    bar.hasWhisker = true;
    const double high = scale.Y(input.high[w]);
    const double low = scale.Y(input.low[w]);
    bar.whisker = {{centre, high}, {centre, low}};
    bar.highCap = {{centre - kCapHalfWidth, high}, {centre + kCapHalfWidth, high}};
    bar.lowCap = {{centre - kCapHalfWidth, low}, {centre + kCapHalfWidth, low}};
  }
  return bar;
}

}  // namespace

EffectChartLayout LayoutEffectChart(const EffectChartInput& input) {
  EffectChartLayout layout;
  layout.width = kChartWidth;
  layout.height = kChartHeight;
  layout.plotArea = {kLeft, kTop, kRight - kLeft, kBottom - kTop};
  layout.yAxis = {{kLeft, kTop}, {kLeft, kBottom}};
  layout.title = {input.titleUtf8,       {kLeft, 26}, ChartTextAlign::kStart,
                  ChartTextRole::kTitle, 18,          kRight - kLeft};
  layout.legend = {"每次买入比前后五个交易日的平均净值多得（+）或少得（-）的份额；竖线：95% 区间",
                   {kLeft, 54},
                   ChartTextAlign::kStart,
                   ChartTextRole::kLegend,
                   12,
                   kRight - kLeft};
  const EffectScale scale{ScaleTop(input)};
  layout.zeroLine = {{kLeft, scale.Y(0)}, {kRight, scale.Y(0)}};
  LayoutTicks(scale, layout);
  // Tracks whether any bar was placed, which decides the note below.
  bool anyEffect = false;
  for (std::size_t w = 0; w < 5; ++w) {
    layout.bars[w] = LayoutBar(input, w, scale);
    anyEffect = anyEffect || layout.bars[w].hasEffect;
  }
  layout.verdict = {
      input.verdictUtf8, {kLeft, kBottom + 66}, ChartTextAlign::kStart, ChartTextRole::kLegend, 14,
      kRight - kLeft};
  // When the caller gives no reason, a default one is shown.
  if (!anyEffect) {
    layout.note =
        ChartText{input.emptyReasonUtf8.empty() ? "没有可比较的星期" : input.emptyReasonUtf8,
                  {(kLeft + kRight) / 2, (kTop + kBottom) / 2 - 20},
                  ChartTextAlign::kCenter,
                  ChartTextRole::kNote,
                  14,
                  kRight - kLeft};
  }
  return layout;
}

}  // namespace dalvex
