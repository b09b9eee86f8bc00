#pragma once
// The weekday chart drawn with GDI: the layout of chart/weekday_chart.h
// stretched onto a rectangle of a device context (ChartFrame), in the same
// colours and order as the Linux window draws it: paper, bars, the dashed
// 50% line, whiskers, axes and their percentages, legend, captions and day
// counts, the note of an empty chart.

#include <windows.h>

#include <string>

#include "app/chart_frame.h"
#include "chart/weekday_chart.h"

namespace dalvex {

// Paints `layout` into `frame` on `dc`, setting the texts in `fontFace`.
// Leaves the device context's selected objects as it found them.
void PaintWeekdayChart(HDC dc, const ChartFrame& frame, const WeekdayChartLayout& layout,
                       const std::wstring& fontFace);

}  // namespace dalvex
