// The JSON history service's answer on arbitrary bytes: ParseHistoryJsonPage,
// then the weekday tally and its labels over the days it read. Checks that a
// refused answer carries a reason and no days, that an accepted one keeps its
// count in range and marks each day by the sign of its change, and that the
// tally writes its fifteen labels.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "query/history_json_page.h"
#include "query/weekday_tally.h"
#include "testing/recording_view.h"
#include "text/text_types.h"

namespace dalvex {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const HistoryJsonPage page = ParseHistoryJsonPage(Bytes(data, data + size));
  if (!page.ok) {
    if (page.error.empty() || !page.days.empty() || page.totalCount != 0) __builtin_trap();
    return 0;
  }
  if (!page.error.empty()) __builtin_trap();
  if (page.totalCount < 0 || page.totalCount > (std::int64_t{1} << 53)) __builtin_trap();
  if (page.dateTexts.size() != page.days.size()) __builtin_trap();
  for (const Text& dateText : page.dateTexts) {
    if (dateText.find('\0') != Text::npos) __builtin_trap();
  }
  for (const HistoryDay& day : page.days) {
    if (day.rise != (day.changePercent > 0) || day.fall != (day.changePercent < 0)) {
      __builtin_trap();
    }
    if (!std::isnan(day.changePercent) && !std::isfinite(day.changePercent)) __builtin_trap();
    const int weekday = day.weekdayIndex;
    if (weekday < -1 || weekday > 4) __builtin_trap();
  }

  const WeekdayTallies tallies = TallyDays(page.days);
  std::int64_t counted = 0;
  for (const WeekdayTally& tally : tallies) {
    if (tally.rises < 0 || tally.falls < 0) __builtin_trap();
    counted += tally.rises + tally.falls;
  }
  // A JSON day rises or falls, never both.
  if (counted > static_cast<std::int64_t>(page.days.size())) __builtin_trap();
  RecordingView view;
  view.ShowWeekdays(tallies);
  if (view.writes().size() != 15) __builtin_trap();
  return 0;
}

}  // namespace dalvex
