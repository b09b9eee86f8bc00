#pragma once
// Where a window draws the weekday chart: the chart's panel of kChartWidth x
// kChartHeight units (chart/weekday_chart.h) stretched onto a rectangle of
// pixels. Both windows draw through it, so their charts match.

#include <algorithm>
#include <cmath>

#include "chart/weekday_chart.h"

namespace dalvex {

struct ChartFrame {
  double left = 0;  // the rectangle in pixels
  double top = 0;
  double width = kChartWidth;
  double height = kChartHeight;
  // No text is set smaller than this, however small the panel: Chinese
  // characters need about eleven pixels to stay legible.
  double minFontPixels = 11;

  double ScaleX() const { return width / kChartWidth; }
  double ScaleY() const { return height / kChartHeight; }
  double X(double units) const { return left + units * ScaleX(); }
  double Y(double units) const { return top + units * ScaleY(); }
  // The pixel a chart coordinate falls on, rounded the same way for every
  // shape so that touching rectangles leave no gap.
  int PixelX(double units) const { return static_cast<int>(std::lround(X(units))); }
  int PixelY(double units) const { return static_cast<int>(std::lround(Y(units))); }
  // A font's pixel height for a text of `size` chart units.
  int FontPixels(double size) const {
    const double scaled = size * std::min(ScaleX(), ScaleY());
    return static_cast<int>(std::lround(std::max(scaled, minFontPixels)));
  }
  // A line's width in pixels for `units` of chart width, at least one.
  int LinePixels(double units) const {
    return std::max(1, static_cast<int>(std::lround(units * std::min(ScaleX(), ScaleY()))));
  }
};

}  // namespace dalvex
