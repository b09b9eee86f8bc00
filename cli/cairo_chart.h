#pragma once
// Draws one weekday chart layout (chart/weekday_chart.h) with cairo, its
// texts with pango through fontconfig (WenQuanYi Micro Hei first, for the
// Chinese captions). The layout's units are cairo's user units at the
// current transformation, so the caller places and scales the panel.

#include <cairo.h>

#include "chart/pvalue_histogram.h"
#include "chart/weekday_chart.h"

namespace dalvex {

// Paints the panel's background and everything in `layout` on `cr`. Errors
// stay in `cr`'s status (cairo_status), as cairo keeps them.
void DrawWeekdayChart(cairo_t* cr, const WeekdayChartLayout& layout);
void DrawPValueHistogram(cairo_t* cr, const PValueHistogramLayout& layout);

// Either, by the layout's type.
inline void DrawChart(cairo_t* cr, const WeekdayChartLayout& layout) {
  DrawWeekdayChart(cr, layout);
}
inline void DrawChart(cairo_t* cr, const PValueHistogramLayout& layout) {
  DrawPValueHistogram(cr, layout);
}

}  // namespace dalvex
