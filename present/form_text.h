#pragma once
// The texts the form shows for a weekday's counts, made in one place for
// every front end that shows them: the windows' labels, the recording view
// of the tests and the terminal's table. "58.33%" for a share, "--%" for a
// weekday without counted days, "12" for its day count.

#include "query/weekday_counts.h"
#include "text/text_types.h"

namespace dalvex {

// A percentage as the form shows it: two decimals at most and a "%" sign; a
// NaN (no counted day) shows as "--%".
Text PercentText(double percent);

// The weekday's rise and fall percentages (RisePercent / FallPercent) and
// its day count (rises plus falls), as their labels show them.
Text RiseText(const WeekdayTally& tally);
Text FallText(const WeekdayTally& tally);
Text DayCountText(const WeekdayTally& tally);

}  // namespace dalvex
