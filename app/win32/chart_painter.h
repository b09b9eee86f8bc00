#pragma once
// A chart's display list (chart/chart_display.h) painted with GDI, stretched
// onto a rectangle of a device context (ChartFrame): the same list, in the
// same order and colours, as the Linux window paints with FLTK. It knows
// nothing of what the chart shows.

#include <windows.h>

#include <string>

#include "app/chart_frame.h"
#include "chart/chart_display.h"

namespace dalvex {

// Paints `display` into `frame` on `dc`, clipped to it, setting the texts
// in `fontFace`. Leaves the device context's selected objects as it found
// them.
void PaintChart(HDC dc, const ChartFrame& frame, const ChartDisplay& display,
                const std::wstring& fontFace);

}  // namespace dalvex
