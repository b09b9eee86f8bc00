#include "query/history_day.h"

#include <gtest/gtest.h>

namespace dalvex {
namespace {

TEST(HistoryDay, ADateTextGivesItsDayNumberAndWeekdayOnce) {
  const struct {
    const char* text;
    std::int32_t dayNumber;
    int weekdayIndex;
  } cases[] = {
      {"2020-09-24", 18529, 3},  // a Thursday
      {"2020-09-26", 18531, -1},  // a Saturday: no weekday to count under
      {"2020/9/28", 18533, 0},    // another form the dates read, a Monday
      {"1970-01-01", 0, 3},
      {"1969-12-31", -1, 2},
      // A text that is no date lies in no range and counts as a Friday.
      {"no date", HistoryDay::kUndated, 4},
      {"", HistoryDay::kUndated, 4},
  };
  for (const auto& c : cases) {
    const HistoryDay day = DayDatedBy(c.text);
    EXPECT_EQ(day.dayNumber, c.dayNumber) << c.text;
    EXPECT_EQ(day.weekdayIndex, c.weekdayIndex) << c.text;
    if (c.dayNumber != HistoryDay::kUndated) {
      EXPECT_EQ(DayOfNumber(c.dayNumber).weekdayIndex, c.weekdayIndex) << c.text;
    }
  }
}

TEST(HistoryDay, ADayNumberWritesBackAsItsDateText) {
  EXPECT_EQ(DateTextOf(18529), Text("2020-09-24"));
  EXPECT_EQ(DateTextOf(0), Text("1970-01-01"));
  EXPECT_EQ(DateTextOf(-719528), Text("0000-01-01"));
  EXPECT_EQ(DateTextOf(HistoryDay::kUndated), Text());
  EXPECT_EQ(DateTextOf(2932897), Text());  // 10000-01-01 has no four-digit year
}

}  // namespace
}  // namespace dalvex
