#pragma once
// One day of a fund's history as the weekday statistics see it, whichever
// source it came from: a row cut from the service's table page, a row of its
// JSON history service, or a point of the fund's data script. The tally
// reads only these fields, so every source counts by the same rules.
//
// A day is 16 bytes: a long history is tens of thousands of them, held
// beside the fund list while a query runs, and later by the thousand funds
// of a scan. The date is kept as its day number, never as text.

#include <cstdint>
#include <limits>
#include <vector>

#include "text/text_types.h"

namespace dalvex {

struct HistoryDay {
  // What dayNumber holds for a day whose date text is no date (or is
  // missing): it lies in no range of dates.
  static constexpr std::int32_t kUndated = std::numeric_limits<std::int32_t>::min();

  // Days since 1970-01-01 (the civil date the service gave), or kUndated.
  std::int32_t dayNumber = kUndated;
  // 0 Monday ... 4 Friday, -1 a weekend day. A day whose text is no date
  // counts as 100-01-01, a Friday.
  std::int8_t weekdayIndex = 4;
  // The day carries the rise mark / the fall mark. A table row may carry
  // both (it then counts as both) or neither (it is then not a counted day).
  bool rise = false;
  bool fall = false;
  // The day's change of net value in percent (-3.81 for "-3.81%"); NaN when
  // the source gives none or gives something that is not a number.
  double changePercent = std::numeric_limits<double>::quiet_NaN();

  bool operator==(const HistoryDay&) const = default;
};

static_assert(sizeof(HistoryDay) == 16, "a day of history is kept in 16 bytes");

using HistoryDays = std::vector<HistoryDay>;

// A day dated by a text as the service writes it ("2020-09-24"), read by
// TextToDate: its day number and weekday, or kUndated and Friday for a text
// that is no date. Rise, fall and change are left for the caller.
HistoryDay DayDatedBy(const Text& dateText);

// A day dated by its day number (days since 1970-01-01).
HistoryDay DayOfNumber(std::int32_t dayNumber);

// 0 Monday ... 4 Friday, -1 Saturday or Sunday, of a day number.
std::int8_t WeekdayIndexOf(std::int32_t dayNumber);

// "YYYY-MM-DD" of a day number from year 0 to 9999; empty for kUndated.
Text DateTextOf(std::int32_t dayNumber);

}  // namespace dalvex
