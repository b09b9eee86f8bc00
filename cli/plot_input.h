#pragma once
// The numbers a fund's chart is drawn from (chart/weekday_chart_input.h),
// taken from its query: the tally's rises and falls per weekday, the 95%
// Wilson interval of each rise share, the fund's name and range as the title,
// and, when no day was counted, why.

#include <string>

#include "chart/effect_chart.h"
#include "chart/weekday_chart_input.h"
#include "cli/fund_report.h"
#include "query/query_result.h"

namespace dalvex {

// `code`, `from` and `to` as given on the command line (UTF-8; the range
// empty for since inception).
ChartInput ChartInputFor(const std::string& code, const std::string& from, const std::string& to,
                         const QueryResult& result);

// The purchase plan's panel of a planned fund (FundReport::Planned): its
// weekday effects with their intervals and the verdict, titled as the
// fund's chart.
EffectChartInput EffectChartInputFor(const FundReport& report);

}  // namespace dalvex
