// The fund's data script on arbitrary bytes: ReadDataScript, the range cut
// and the weekday tally over the days it read. Checks that a script without
// history carries a reason and no days; that a history's days are dated
// "YYYY-MM-DD" within 1970 to 2199, newest first, one per date, each marked
// by the sign of its change; that the point counts add up; and that the
// tally writes its fifteen labels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "query/data_script_history.h"
#include "query/data_script_reader.h"
#include "query/weekday_tally.h"
#include "testing/recording_view.h"
#include "text/text_types.h"

namespace dalvex {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsDateText(const Text& date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!IsDigit(date[i])) return false;
  }
  return date.compare(0, 4, "1970") >= 0 && date.compare(0, 4, "2199") <= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const DataScriptHistory history = ReadDataScript(script);
  // The same bytes in two pieces, cut where the first byte says: the same
  // outcome, whatever the cut.
  {
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    DataScriptReader reader;
    reader.Feed(script.substr(0, cut));
    reader.Feed(script.substr(cut));
    const DataScriptSeries pieces = reader.Finish();
    if (pieces.summary.kind != history.kind) __builtin_trap();
    if (history.kind == DataScriptKind::kHistory && pieces.points.size() != history.days.size()) {
      __builtin_trap();
    }
  }
  if (history.kind != DataScriptKind::kHistory) {
    if (history.error.empty() || !history.days.empty()) __builtin_trap();
    return 0;
  }
  if (!history.error.empty()) __builtin_trap();
  const auto days = static_cast<std::int64_t>(history.days.size());
  if (history.undatedPoints < 0 || history.repeatedDates < 0 ||
      days + history.undatedPoints + history.repeatedDates != history.points) {
    __builtin_trap();
  }
  for (std::size_t i = 0; i < history.days.size(); ++i) {
    const HistoryDay& day = history.days[i];
    if (!IsDateText(DateTextOf(day.dayNumber))) __builtin_trap();
    if (i > 0 && !(history.days[i - 1].dayNumber > day.dayNumber)) __builtin_trap();
    if (day.rise != (day.changePercent > 0) || day.fall != (day.changePercent < 0)) {
      __builtin_trap();
    }
    const HistoryDay byText = DayDatedBy(DateTextOf(day.dayNumber));
    if (day.weekdayIndex != byText.weekdayIndex || day.dayNumber != byText.dayNumber) {
      __builtin_trap();
    }
    if (day.weekdayIndex < -1 || day.weekdayIndex > 4) __builtin_trap();
  }

  // A range from the data's own bytes: a cut never adds a day.
  const Text start(script.substr(0, std::min<std::size_t>(size, 10)));
  const Text end(script.substr(size > 10 ? size - 10 : 0));
  if (start.find('\0') == Text::npos && end.find('\0') == Text::npos &&
      DaysInRange(history.days, start, end).size() > history.days.size()) {
    __builtin_trap();
  }

  const WeekdayTallies tallies = TallyDays(history.days);
  std::int64_t counted = 0;
  for (const WeekdayTally& tally : tallies) counted += tally.rises + tally.falls;
  if (counted > days) __builtin_trap();
  RecordingView view;
  view.ShowWeekdays(tallies);
  if (view.writes().size() != 15) __builtin_trap();
  return 0;
}

}  // namespace dalvex
