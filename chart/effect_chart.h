#pragma once
// The purchase plan's panel: per weekday how many more (or fewer) units an
// order gets than one at the fund's local trend, in percent, as a bar from
// the zero line (red above: cheaper, more units; green below), with its 95%
// interval as a whisker; the verdict line under the captions. The scale is
// symmetric around zero and fits the intervals. Same panel and coordinates
// as the weekday chart (weekday_chart.h).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_primitives.h"

namespace dalvex {

struct EffectChartInput {
  std::string titleUtf8;
  std::array<double, 5> effect{};  // percent, NaN: none
  std::array<double, 5> low{};     // the 95% interval, NaN: none
  std::array<double, 5> high{};
  std::string verdictUtf8;      // "定投：..."
  std::string emptyReasonUtf8;  // when no weekday has an effect
};

struct EffectBar {
  bool hasEffect = false;
  bool aboveZero = false;  // more units than at the trend
  ChartRect bar;
  bool hasWhisker = false;
  ChartLine whisker, highCap, lowCap;
  ChartText caption;  // "周一" ... "周五"
  ChartText value;    // "+0.05%"
};

struct EffectChartLayout {
  double width = 0;
  double height = 0;
  ChartRect plotArea;
  ChartLine zeroLine;
  ChartLine yAxis;
  std::vector<ChartLine> ticks;
  std::vector<ChartText> tickLabels;
  ChartText title;
  ChartText legend;
  std::array<EffectBar, 5> bars;
  ChartText verdict;
  std::optional<ChartText> note;  // why there are no bars
};

EffectChartLayout LayoutEffectChart(const EffectChartInput& input);

}  // namespace dalvex
