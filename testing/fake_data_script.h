#pragma once
// A fund's data script as the fund-data service serves it at
// "/pingzhongdata/<code>.js": UTF-8 JavaScript, a series of `var` statements
// with comments between them, stamped with the service's time at both ends:
//
//   /*2026-12-12 10:00:00*/
//   var ishb = false;
//   /*基金或股票信息*/
//   var fS_name = "华夏成长混合";
//   var fS_code = "000001";
//   ... more strings, an array of strings, a string holding "]; var
//   Data_netWorthTrend = [1]", a nested array ...
//   /*单位净值走势 equityReturn-净值回报 unitMoney-每份派送金 [ ] { } */
//   var Data_netWorthTrend = [{"x": 1363708800000, "y": 1.0, "equityReturn": 0,
//   "unitMoney": ""}, {
//       "x": 1363881600000,
//       ...
//   }, {"x":...,"y":...,"equityReturn":-0.5,"unitMoney":""}];
//   var Data_ACWorthTrend = [[1363708800000, 1.0], ...];
//   ... more series, some of them arrays of {"x":..,"y":..} objects ...
//   /*2026-12-12*/
//
// Data_netWorthTrend holds one point per day, oldest first: "x" is the day's
// midnight in Beijing time in milliseconds since 1970 (see
// BeijingMidnightMilliseconds), "y" the net value, "equityReturn" the day's
// change in percent with at most two decimals ("1.23", "-0.5", "0.0"; the
// fund's first day writes "0"). Like the real service it also holds a point
// for every half-year end (June 30, December 31) inside the fund's span that
// falls on a weekend, with the net value of the trading day before it and an
// equityReturn of "0.0". The points are written in three layouts in turn
// (spaced on one line, spread over several indented lines, compact), so a
// reader meets blanks and line breaks anywhere inside the array.
//
// A money-market fund's script has no Data_netWorthTrend (nor
// Data_ACWorthTrend); it has Data_millionCopiesIncome ([[x, income per
// 10,000 shares], ...], the fund's `netValue`) and Data_sevenDaysYearIncome
// ([[x, seven-day annualised yield in percent], ...]) instead, one pair per
// day, oldest first.

#include <string>

#include "testing/fake_fund_data.h"

namespace dalvex::testing_support {

std::string FundDataScript(const FakeFund& fund);

}  // namespace dalvex::testing_support
