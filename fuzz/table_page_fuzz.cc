// A table page of the fund-data service on arbitrary bytes, read the way the
// query reads it: the "pages:" count, the rows cut out between "<tr><td>" and
// "</tr>" with "日期" before each, every row as a day, and the weekday tally
// with its labels. Checks that no count is read from a page without
// "pages:", that a row's date and marks come from the row itself, and that
// the tally counts no more days than the rows carry marks.

#include <cstddef>
#include <cstdint>

#include "query/page_fetch.h"
#include "query/table_history.h"
#include "query/weekday_tally.h"
#include "testing/recording_view.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/text_cut.h"
#include "text/text_scan.h"
#include "text/text_types.h"
#include "text/utf8_literal.h"

namespace dalvex {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Text kRowPrefix = Utf8Literal("日期");
  // A page as FetchPage hands it on: Text, which ends at a NUL byte.
  PageAnswer answer;
  for (std::size_t i = 0; i < size && data[i] != 0; ++i) {
    answer.page.push_back(static_cast<char>(data[i]));
  }

  // The page count as the table loop reads it.
  const bool hasCount = HasPageCount(answer);
  const std::int32_t announced = AnnouncedPageCount(answer);
  if (!hasCount && announced != 0) __builtin_trap();

  TextArray rows;
  CutTableRows(answer.page, rows);
  HistoryDays days;
  std::int64_t marks = 0;
  for (const Text& row : rows) {
    if (row.compare(0, kRowPrefix.size(), kRowPrefix) != 0) __builtin_trap();
    HistoryDay day = DayFromTableRow(row);
    if (day.rise && FindText(row, "tor bold red") == -1) __builtin_trap();
    if (day.fall && FindText(row, "tor bold grn") == -1) __builtin_trap();
    if (day.changePercent == day.changePercent && row.find('%') == Text::npos) __builtin_trap();
    const int weekday = day.weekdayIndex;
    if (weekday < -1 || weekday > 4) __builtin_trap();
    marks += (day.rise ? 1 : 0) + (day.fall ? 1 : 0);
    days.push_back(std::move(day));
  }

  std::int64_t counted = 0;
  for (const WeekdayTally& tally : TallyDays(days)) counted += tally.rises + tally.falls;
  if (counted > marks) __builtin_trap();
  RecordingView view;
  view.ShowWeekdays(TallyWeekdays(rows));
  if (view.writes().size() != 15) __builtin_trap();
  return 0;
}

}  // namespace dalvex
