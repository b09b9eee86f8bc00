#pragma once
// The weekday statistics of one query: every collected day is dated, and the
// rises and falls of Monday to Friday are counted and written to the fifteen
// statistics labels of the view. Days from the table pages and from the JSON
// history service are counted by the same rules.

#include <array>
#include <cstdint>

#include "query/fund_view.h"
#include "query/history_day.h"
#include "text/text_types.h"

namespace dalvex {

// The counts of one weekday; both start at zero for every query.
struct WeekdayTally {
  std::int32_t rises = 0;
  std::int32_t falls = 0;
  bool operator==(const WeekdayTally&) const = default;
};

using WeekdayTallies = std::array<WeekdayTally, 5>;  // [0] Monday ... [4] Friday

// A table row ("日期" followed by the row's inner text) as a day: its first
// cell is the date, the rise and fall classes mark it, and the cell holding a
// percentage is its change.
HistoryDay DayFromTableRow(const Text& row);

// The rise / fall percentage of a weekday as its label shows it: rounded to
// two decimals, NaN when the weekday has no counted day.
double RisePercent(const WeekdayTally& tally);
double FallPercent(const WeekdayTally& tally);

// Counts the days per weekday: a day dated Monday to Friday adds to `rises`
// when it carries the rise mark and to `falls` when it carries the fall mark;
// weekend days are skipped, and a day without a valid date counts as Friday.
WeekdayTallies TallyDays(const HistoryDays& days);

// Writes, in this order, the five rise percentages, the five fall percentages
// and the five day counts. A weekday without counted days shows "--%" twice
// and "0".
void WriteTallyLabels(const WeekdayTallies& tallies, FundView& view);

// The table rows of a query, counted and written: TallyDays over
// DayFromTableRow of every row, then WriteTallyLabels. Nothing is written
// before every row is counted.
void TallyWeekdays(const TextArray& allRows, FundView& view);

}  // namespace dalvex
