#pragma once
// A chart as a display list: the shapes to draw, in the order to draw them,
// each with its colour, width, dash and weight. A painter (cairo for the
// terminal's files, FLTK and GDI for the windows) walks the list and knows
// nothing of weekdays or histograms; the drawing order, colours and widths
// are decided here once, so every front end draws the same chart.
//
// Coordinates are chart units (chart_primitives.h) on a panel of `width` x
// `height`. A painter that works in pixels draws a line of width 1 one pixel
// wide and a wider one at least two pixels wide, so it stands out from the
// axes; it draws dashes kDashLength long with kDashGap between them.

#include <variant>
#include <vector>

#include "chart/chart_palette.h"
#include "chart/chart_primitives.h"
#include "chart/effect_chart.h"
#include "chart/pvalue_histogram.h"
#include "chart/weekday_chart.h"

namespace dalvex {

inline constexpr double kDashLength = 6;
inline constexpr double kDashGap = 4;

struct FilledRect {
  ChartRect rect;
  ChartColour colour;
  bool operator==(const FilledRect&) const = default;
};

struct StrokedLine {
  ChartLine line;
  ChartColour colour;
  double width = 1;  // chart units, butt ends
  bool dashed = false;
  bool operator==(const StrokedLine&) const = default;
};

struct PlacedText {
  ChartText text;  // where and how large; its role is not the painter's concern
  ChartColour colour;
  bool bold = false;
};

using DisplayItem = std::variant<FilledRect, StrokedLine, PlacedText>;

struct ChartDisplay {
  double width = kChartWidth;
  double height = kChartHeight;
  // The first item is the panel's background.
  std::vector<DisplayItem> items;
};

ChartDisplay DisplayChart(const WeekdayChartLayout& layout);
ChartDisplay DisplayChart(const PValueHistogramLayout& layout);
ChartDisplay DisplayChart(const EffectChartLayout& layout);

}  // namespace dalvex
