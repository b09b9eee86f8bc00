#pragma once
// The weekday counts of one query: every collected day is dated, and the
// rises and falls of Monday to Friday are counted. Days from the table pages,
// the JSON history service and the data script are counted by the same
// rules. The counts are numbers; front ends make their texts (form_text.h).

#include <cstdint>

#include "query/history_day.h"
#include "query/weekday_counts.h"
#include "text/text_types.h"

namespace dalvex {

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

// The table rows of a query, counted: TallyDays over DayFromTableRow of
// every row.
WeekdayTallies TallyWeekdays(const TextArray& allRows);

}  // namespace dalvex
