#pragma once
// One day of a fund's history as the weekday statistics see it, whichever
// source it came from: a row cut from the service's table page, or a row of
// its JSON history service. The tally reads only these fields, so both
// sources count by the same rules.

#include <cstdint>
#include <limits>
#include <vector>

#include "text/text_types.h"

namespace dalvex {

struct HistoryDay {
  // The date as the service wrote it (e.g. "2020-09-24"); dated by TextToDate,
  // so a text that is no date counts as 100-01-01, a Friday.
  Text dateText;
  // The day carries the rise mark / the fall mark. A table row may carry
  // both (it then counts as both) or neither (it is then not a counted day).
  bool rise = false;
  bool fall = false;
  // The day's change of net value in percent (-3.81 for "-3.81%"); NaN when
  // the source gives none or gives something that is not a number.
  double changePercent = std::numeric_limits<double>::quiet_NaN();
  // The weekday index (0 Monday ... 4 Friday, -1 a weekend day) when the
  // source knows it without reading the date text (the data script's days
  // are day numbers); kWeekdayFromDateText makes the tally read the text.
  static constexpr std::int8_t kWeekdayFromDateText = -2;
  std::int8_t weekdayIndex = kWeekdayFromDateText;

  bool operator==(const HistoryDay&) const = default;
};

using HistoryDays = std::vector<HistoryDay>;

}  // namespace dalvex
