#include "query/weekday_tally.h"

#include <charconv>
#include <cstddef>
#include <limits>

#include "text/dates.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/text_cut.h"
#include "text/text_scan.h"
#include "text/utf8_literal.h"

namespace dalvex {

namespace {

void CountOne(std::int32_t& count) {
  // More rows than a 32-bit count holds cannot fit in memory as Text, but the
  // count stays defined even then.
  if (count < std::numeric_limits<std::int32_t>::max()) ++count;
}

// The number in the first cell of the row whose text ends in "%", e.g.
// -3.81 for "<td class='tor bold grn'>-3.81%</td>"; NaN when no cell does or
// that cell holds no number. (GBK trail bytes are 0x40 and above, so '>' and
// '%' are always whole ASCII characters here.)
double ChangeOfRow(const Text& row) {
  static const Text kCellEnd = "</td>";
  std::size_t cellEnd = 0;
  for (std::size_t from = 0; (cellEnd = row.find(kCellEnd, from)) != Text::npos;
       from = cellEnd + kCellEnd.size()) {
    if (cellEnd == 0 || row[cellEnd - 1] != '%') continue;
    const std::size_t open = row.rfind('>', cellEnd - 1);
    const char* first = row.data() + (open == Text::npos ? 0 : open + 1);
    const char* last = row.data() + cellEnd - 1;  // the "%"
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    double value = 0;
    const auto parsed = std::from_chars(first, last, value);
    if (parsed.ec == std::errc() && parsed.ptr == last) return value;
    break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

HistoryDay DayFromTableRow(const Text& row) {
  static const Text kDateLeft = Utf8Literal("日期");
  static const Text kDateRight = "</td>";
  static const Text kRiseClass = "tor bold red";
  static const Text kFallClass = "tor bold grn";

  // Every row begins with "日期", so this is its first cell, the date.
  HistoryDay day = DayDatedBy(TextBetween(row, kDateLeft, kDateRight));
  day.rise = FindText(row, kRiseClass) >= 1;
  day.fall = FindText(row, kFallClass) >= 1;
  day.changePercent = ChangeOfRow(row);
  return day;
}

double SharePercent(std::int32_t part, const WeekdayTally& tally) {
  // The quotient comes first, then the scaling; 0 / 0 gives a NaN
  // (floating-point exceptions are masked).
  const double total = static_cast<double>(tally.rises) + static_cast<double>(tally.falls);
  return RoundNumber(static_cast<double>(part) / total * 100.0, 2);
}

double RisePercent(const WeekdayTally& tally) { return SharePercent(tally.rises, tally); }
double FallPercent(const WeekdayTally& tally) { return SharePercent(tally.falls, tally); }

WeekdayTallies TallyDays(const HistoryDays& days) {
  WeekdayTallies tallies{};
  for (const HistoryDay& day : days) {
    const int index = day.weekdayIndex;
    if (index < 0) continue;
    WeekdayTally& tally = tallies[static_cast<std::size_t>(index)];
    if (day.rise) CountOne(tally.rises);
    if (day.fall) CountOne(tally.falls);
  }
  return tallies;
}

WeekdayTallies TallyWeekdays(const TextArray& allRows) {
  HistoryDays days;
  days.reserve(static_cast<std::size_t>(allRows.Size()));
  for (const Text& row : allRows) days.push_back(DayFromTableRow(row));
  return TallyDays(days);
}

}  // namespace dalvex
