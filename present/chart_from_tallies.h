#pragma once
// One fund's weekday chart made from the weekdays' counts, for every front
// end: each weekday's rises, falls and the 95% Wilson interval of its rise
// share (chart/weekday_chart_input.h); the windows' chart of a query, and
// their chart before any query has ended (its axes alone).

#include <array>

#include "chart/weekday_chart.h"
#include "chart/weekday_chart_input.h"
#include "query/weekday_counts.h"

namespace dalvex {

// Rises, falls and the interval of each weekday, [0] Monday. Never throws.
std::array<ChartWeekday, 5> ChartWeekdaysOf(const WeekdayTallies& tallies);

// Rises, falls and the interval per weekday; no title (the form shows the
// fund's name beside the chart). Never throws.
ChartInput ChartInputFromTallies(const WeekdayTallies& tallies);

// The chart of a query's counts.
WeekdayChartLayout ChartOfTallies(const WeekdayTallies& tallies);

// The chart with no result: the axes, their percentages and the weekdays'
// captions; no bars, day counts, legend or note.
WeekdayChartLayout AxesOnlyChart();

}  // namespace dalvex
