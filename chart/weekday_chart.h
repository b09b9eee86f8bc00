#pragma once
// The weekday chart's geometry. Per weekday Monday to Friday one bar split
// in two: the rise share at the bottom, the fall share above it, both
// together the full height; the 95% interval of the rise share as a whisker
// over the bar; the weekday's caption and its day count under it. A line
// marks 50%, the vertical axis is labelled in percent, and the title names
// the fund and the range.
//
// Everything is in chart coordinates (chart_primitives.h) on a panel of
// kChartWidth x kChartHeight units; a renderer only scales and draws.

#include <array>
#include <optional>
#include <vector>

#include "chart/chart_primitives.h"
#include "chart/weekday_chart_input.h"

namespace dalvex {

inline constexpr double kChartWidth = 800;
inline constexpr double kChartHeight = 500;

struct WeekdayBar {
  // Whether the weekday has counted days; without, it has no rectangles and
  // no whisker, only its caption and its day count.
  bool hasDays = false;
  double riseShare = 0;  // rises / (rises + falls), 0 without days
  ChartRect rise;        // the bottom part, from the boundary down to the axis
  ChartRect fall;        // the top part, from the plot's top down to the boundary
  double boundaryY = 0;  // where the two parts meet
  // The rise share's interval, from its high end (smaller y) to its low end.
  bool hasWhisker = false;
  ChartLine whisker;
  ChartLine highCap;
  ChartLine lowCap;
  ChartText caption;   // "周一" ... "周五"
  ChartText dayCount;  // e.g. "48 天"
};

enum class LegendMark { kRise, kFall, kInterval };

struct LegendEntry {
  LegendMark mark = LegendMark::kRise;
  ChartRect swatch;   // filled with the rise or fall colour; empty for the interval
  ChartLine whisker;  // the whisker's sample (only for the interval's entry)
  ChartText label;
};

// The shares a zoomed chart's axis spans.
struct ShareRange {
  double low = 0;
  double high = 1;
};

struct WeekdayChartLayout {
  double width = kChartWidth;
  double height = kChartHeight;
  ChartRect plotArea;  // the bars' full height is the plot's height
  ShareRange range;    // 0 to 1, or what a zoomed chart spans
  ChartLine xAxis;
  ChartLine yAxis;
  std::vector<ChartLine> ticks;  // beside the vertical axis, at 0% ... 100% (or the range's steps)
  std::vector<ChartText> tickLabels;
  ChartText title;
  std::array<WeekdayBar, 5> bars;  // [0] Monday ... [4] Friday
  // Present when some weekday has counted days; the empty chart has only
  // its axes, its captions and the note.
  std::optional<ChartLine> halfLine;
  std::vector<LegendEntry> legend;  // rise, fall, interval
  std::optional<ChartText> note;    // why the chart is empty
};

// The y of a rise share (clamped to [0, 1]) in `plotArea`: 0 at the bottom,
// 1 at the top.
double ShareY(const ChartRect& plotArea, double share);

// The y of a share clamped to `range`: its low at the bottom, high at the top.
double ShareY(const ChartRect& plotArea, const ShareRange& range, double share);

// The layout of one fund's chart. Negative counts are taken as zero, an
// interval bound that is not a number leaves the weekday without whisker, and
// bounds outside [0, 1] are clamped. Never throws.
WeekdayChartLayout LayoutWeekdayChart(const ChartInput& input);

}  // namespace dalvex
