#pragma once
// A fund's history as a purchase sees it: the dated days in date order, the
// dividend-adjusted value chained from each day's change (so a dividend is
// reinvested and an ex-dividend day is no false fall), and the trading days
// on which an order can be priced.
//
// The day's change the service gives (the data script's equityReturn, the
// JSON pages' JZZZL) is already the dividend-adjusted one. Weekend points
// (the half-year valuations some funds publish on a Saturday) move the
// value like any day, but no order is priced on them: the trading days are
// the series' Monday-to-Friday days.

#include <cstdint>
#include <vector>

#include "query/history_day.h"

namespace dalvex {

struct TradingDay {
  std::int32_t dayNumber = 0;  // days since 1970-01-01
  std::int8_t weekday = 0;     // 0 Monday ... 4 Friday
  // ln of the adjusted value, 0 on the series' first dated day.
  double logValue = 0;
};

struct TradingSeries {
  std::vector<TradingDay> days;  // Monday to Friday, by date, one per date
  // Days whose change was missing or no possible change (not a number, or a
  // fall of 100% or more): the value is carried over them unchanged.
  std::int64_t daysWithoutChange = 0;
};

// The series of `days` in any order (the service lists them newest first).
// Undated days are left out; of two days of one date the first listed is
// kept. The first dated day's own change is not applied: the value starts
// there.
TradingSeries MakeTradingSeries(const HistoryDays& days);

// The index of the first trading day on or after `dayNumber` (`strictly`:
// after it), or days.size() when there is none.
std::size_t FirstTradingDayFrom(const TradingSeries& series, std::int32_t dayNumber,
                                bool strictly = false);

}  // namespace dalvex
