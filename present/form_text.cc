#include "present/form_text.h"

#include "query/weekday_tally.h"
#include "text/numbers.h"
#include "text/text_cut.h"

namespace dalvex {

Text PercentText(double percent) { return ConcatText(NumberToText(percent), "%"); }

Text RiseText(const WeekdayTally& tally) { return PercentText(RisePercent(tally)); }

Text FallText(const WeekdayTally& tally) { return PercentText(FallPercent(tally)); }

Text DayCountText(const WeekdayTally& tally) {
  // As a double, as the count was always shown: a sum past 2^31 stays right.
  return NumberToText(static_cast<double>(tally.rises) + static_cast<double>(tally.falls));
}

}  // namespace dalvex
