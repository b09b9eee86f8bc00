#include "query/history_day.h"

#include <chrono>
#include <cmath>

#include "text/dates.h"

namespace dalvex {

namespace {

// DayOfWeek numbers Monday 2 ... Friday 6; Sunday 1 and Saturday 7 have no
// weekday index.
constexpr int kMonday = 2;
constexpr int kFriday = 6;

// An OLE date counts days from 1899-12-30: 1970-01-01 is its day 25569.
constexpr double kUnixEpochOleDay = 25569;

}  // namespace

HistoryDay DayDatedBy(const Text& dateText) {
  HistoryDay day;
  const DateTime date = TextToDate(dateText);
  // The weekday comes from the date as the tally has always read it, so a
  // text that is no date still counts as 100-01-01, a Friday.
  const int weekday = DayOfWeek(date);
  day.weekdayIndex =
      weekday >= kMonday && weekday <= kFriday ? static_cast<std::int8_t>(weekday - kMonday) : -1;
  if (date.oleDate != kMinimumOleDate) {
    day.dayNumber = static_cast<std::int32_t>(std::floor(date.oleDate) - kUnixEpochOleDay);
  }
  return day;
}

HistoryDay DayOfNumber(std::int32_t dayNumber) {
  HistoryDay day;
  day.dayNumber = dayNumber;
  day.weekdayIndex = WeekdayIndexOf(dayNumber);
  return day;
}

std::int8_t WeekdayIndexOf(std::int32_t dayNumber) {
  const unsigned iso = std::chrono::weekday{std::chrono::sys_days{std::chrono::days{dayNumber}}}
                           .iso_encoding();  // 1 Monday ... 7 Sunday
  return iso <= 5 ? static_cast<std::int8_t>(iso - 1) : std::int8_t{-1};
}

Text DateTextOf(std::int32_t dayNumber) {
  using namespace std::chrono;
  if (dayNumber == HistoryDay::kUndated) return Text();
  const year_month_day date{sys_days{days{dayNumber}}};
  const int y = static_cast<int>(date.year());
  if (y < 0 || y > 9999) return Text();
  const unsigned m = static_cast<unsigned>(date.month());
  const unsigned d = static_cast<unsigned>(date.day());
  const char text[10] = {static_cast<char>('0' + y / 1000),    static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),      static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + d / 10),      static_cast<char>('0' + d % 10)};
  return Text(text, sizeof text);
}

}  // namespace dalvex
