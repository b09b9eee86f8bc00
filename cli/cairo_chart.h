#pragma once
// Paints a chart's display list (chart/chart_display.h) with cairo, its
// texts with pango through fontconfig (WenQuanYi Micro Hei first, for the
// Chinese captions). The list's units are cairo's user units at the current
// transformation, so the caller places and scales the panel.

#include <cairo.h>

#include "chart/chart_display.h"

namespace dalvex {

// Paints every item of `display` on `cr`, the panel's background first.
// Errors stay in `cr`'s status (cairo_status), as cairo keeps them.
void PaintChart(cairo_t* cr, const ChartDisplay& display);

}  // namespace dalvex
