#pragma once
// What the windows' weekday chart shows, made from the weekdays' counts: the
// chart's input (chart/weekday_chart_input.h) with each weekday's rises,
// falls and the 95% Wilson interval of its rise share, and the layout of the
// chart before any query has ended (its axes alone).

#include "chart/weekday_chart.h"
#include "chart/weekday_chart_input.h"
#include "query/weekday_counts.h"

namespace dalvex {

// Rises, falls and the interval per weekday; no title (the form shows the
// fund's name beside the chart). Never throws.
ChartInput ChartInputFromTallies(const WeekdayTallies& tallies);

// The chart of a query's counts.
WeekdayChartLayout ChartOfTallies(const WeekdayTallies& tallies);

// The chart with no result: the axes, their percentages and the weekdays'
// captions; no bars, day counts, legend or note.
WeekdayChartLayout AxesOnlyChart();

}  // namespace dalvex
