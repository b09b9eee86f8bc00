#pragma once
// Paints a chart's display list (chart/chart_display.h) with FLTK's drawing
// calls, stretched onto `frame`'s rectangle of the current window. It knows
// nothing of what the chart shows; the caller sets any clip.

#include "app/chart_frame.h"
#include "chart/chart_display.h"

namespace dalvex {

void PaintChart(const ChartFrame& frame, const ChartDisplay& display);

}  // namespace dalvex
