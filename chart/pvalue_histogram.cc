/*
 * Counts valid p-values into kPValueBins equal bins over [0, 1]. It fits the count axis to both
 * the tallest bar and the expected per-bin count. It then lays out bars, five ticks on each axis,
 * a legend, and either the expected-count line or a centred note when no value was counted. Every
 * y comes from one count-to-y mapping, so bars, ticks and the line agree.
 */
#include "chart/pvalue_histogram.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "chart/weekday_chart.h"

namespace dalvex {

namespace {

constexpr double kLeft = 64;
constexpr double kRight = kChartWidth - 24;
constexpr double kTop = 76;
constexpr double kBottom = kChartHeight - 60;
constexpr double kTickLength = 6;

// Gives the shortest text for a tick value: to_string gives six decimals, then trailing zeros and
// a bare point are cut, so 0.25 gives "0.25" and 1.0 goes from "1.000000" via "1." to "1".
std::string Decimal(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

PValueHistogramLayout LayoutPValueHistogram(const std::vector<double>& pValues,
                                            const std::string& titleUtf8) {
  PValueHistogramLayout layout;
  layout.width = kChartWidth;
  layout.height = kChartHeight;
  layout.plotArea = {kLeft, kTop, kRight - kLeft, kBottom - kTop};
  layout.xAxis = {{kLeft, kBottom}, {kRight, kBottom}};
  layout.yAxis = {{kLeft, kTop}, {kLeft, kBottom}};
  layout.title = {titleUtf8, {kLeft, 26},   ChartTextAlign::kStart, ChartTextRole::kTitle,
                  18,        kRight - kLeft};

  layout.binCounts.assign(kPValueBins, 0);
  long long tested = 0;
  for (const double p : pValues) {
    // The negated range test also skips NaN, which fails every comparison.
    if (!(p >= 0.0 && p <= 1.0)) continue;
    // Truncation puts 0.07 (1.4) in bin 1; p = 1 would give 20, one past the end, so it is clamped
    // into bin 19.
    const int bin = std::min(kPValueBins - 1, static_cast<int>(p * kPValueBins));
    ++layout.binCounts[static_cast<std::size_t>(bin)];
    ++tested;
  }
  const double expected = static_cast<double>(tested) / kPValueBins;
  // Taking the rounded-up expected count into the maximum keeps the expected line under the axis
  // top.
  const long long highest =
      std::max<long long>(*std::max_element(layout.binCounts.begin(), layout.binCounts.end()),
                          static_cast<long long>(std::ceil(expected)));
  // A round top for the count axis: the highest bar or the line, plus room.
  const double top = std::max(1.0, std::ceil(highest * 1.1));
  // Maps count 0 to kBottom and `top` to kTop; `top` is at least 1, so with nothing tested every
  // count is 0 and nothing divides by zero.
  const auto yOf = [&](double count) { return kBottom - (kBottom - kTop) * count / top; };

  const double slot = (kRight - kLeft) / kPValueBins;
  for (int i = 0; i < kPValueBins; ++i) {
    const double y = yOf(static_cast<double>(layout.binCounts[static_cast<std::size_t>(i)]));
    // Each bar fills its slot less one unit on each side and stands on the x axis.
    layout.bins.push_back({kLeft + slot * i + 1, y, slot - 2, kBottom - y});
  }
  for (int i = 0; i <= 4; ++i) {
    const double count = top * i / 4;
    const double y = yOf(count);
    layout.ticks.push_back({{kLeft - kTickLength, y}, {kLeft, y}});
    // Ticks sit at quarters of `top` and their labels are rounded, so a top not divisible by 4
    // gets labels that only approximate their ticks.
    layout.tickLabels.push_back({std::to_string(static_cast<long long>(std::round(count))),
                                 {kLeft - kTickLength - 4, y},
                                 ChartTextAlign::kEnd,
                                 ChartTextRole::kAxis,
                                 12,
                                 0});
  }
  for (int i = 0; i <= 4; ++i) {
    const double x = kLeft + (kRight - kLeft) * i / 4;
    layout.ticks.push_back({{x, kBottom}, {x, kBottom + kTickLength}});
    layout.tickLabels.push_back({Decimal(i / 4.0),
                                 {x, kBottom + kTickLength + 10},
                                 ChartTextAlign::kCenter,
                                 ChartTextRole::kCaption,
                                 12,
                                 0});
  }
  layout.legend = {"p 值（每格 0.05）；虚线：没有任何星期效应时每格的基金数",
                   {kLeft, 54},
                   ChartTextAlign::kStart,
                   ChartTextRole::kLegend,
                   12,
                   kRight - kLeft};
  // The expected line needs at least one counted value; otherwise a centred note takes its place.
  if (tested > 0) {
    layout.uniformLine = ChartLine{{kLeft, yOf(expected)}, {kRight, yOf(expected)}};
  } else {
    layout.note = ChartText{"没有可检验的基金",
                            {(kLeft + kRight) / 2, (kTop + kBottom) / 2},
                            ChartTextAlign::kCenter,
                            ChartTextRole::kNote,
                            14,
                            kRight - kLeft};
  }
  return layout;
}

}  // namespace dalvex
