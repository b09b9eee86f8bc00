#pragma once
// The shapes a chart layout is made of, in abstract chart coordinates: x to
// the right, y downwards, one unit per pixel of the reference size
// (kChartWidth x kChartHeight in weekday_chart.h). A renderer scales them.

#include <string>

namespace dalvex {

struct ChartPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ChartPoint&) const = default;
};

struct ChartRect {
  double x = 0;  // left
  double y = 0;  // top
  double width = 0;
  double height = 0;
  double Bottom() const { return y + height; }
  double Right() const { return x + width; }
  bool operator==(const ChartRect&) const = default;
};

struct ChartLine {
  ChartPoint from;
  ChartPoint to;
  bool operator==(const ChartLine&) const = default;
};

enum class ChartTextAlign { kStart, kCenter, kEnd };

// The kinds of text; a renderer picks font size and colour by role.
enum class ChartTextRole {
  kTitle,     // the fund and the range, at the top
  kAxis,      // the percentages beside the vertical axis
  kCaption,   // the weekday under its bar
  kDayCount,  // the day count under the caption
  kLegend,    // the legend's words
  kNote,      // the line that says why the chart is empty
};

struct ChartText {
  std::string utf8;
  // `anchor.x` is where the text starts, is centred or ends (per `align`);
  // `anchor.y` is the vertical middle of the line.
  ChartPoint anchor;
  ChartTextAlign align = ChartTextAlign::kStart;
  ChartTextRole role = ChartTextRole::kAxis;
  double size = 12;     // the font's em size in chart units
  double maxWidth = 0;  // above 0: a longer text is shortened with an ellipsis
};

}  // namespace dalvex
