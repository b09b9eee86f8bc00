#pragma once
// The market scan's p-values as a histogram: 20 bins over [0, 1], each
// bar as high as the number of funds whose p-value falls in it, and the
// line at the height every bin would have if no fund had a weekday effect
// (p-values are then uniform). Bars that stand well above the line near 0
// are the funds with an effect. Same panel and coordinates as the weekday
// chart (weekday_chart.h).

#include <optional>
#include <string>
#include <vector>

#include "chart/chart_primitives.h"

namespace dalvex {

inline constexpr int kPValueBins = 20;

struct PValueHistogramLayout {
  double width = 0;
  double height = 0;
  ChartRect plotArea;
  ChartLine xAxis;
  ChartLine yAxis;
  std::vector<ChartLine> ticks;
  std::vector<ChartText> tickLabels;  // counts on the left, p on the bottom
  ChartText title;
  std::vector<ChartRect> bins;           // [0] is p in [0, 0.05)
  std::vector<long long> binCounts;      // the funds in each bin
  std::optional<ChartLine> uniformLine;  // when there is a p-value
  ChartText legend;                      // what the line means
  std::optional<ChartText> note;         // why there are no bars
};

// `pValues` outside [0, 1] or NaN are left out; p = 1 falls in the last bin.
PValueHistogramLayout LayoutPValueHistogram(const std::vector<double>& pValues,
                                            const std::string& titleUtf8);

}  // namespace dalvex
