/*
 * Tests date parsing and weekday numbering against known OLE day numbers. The cases cover the
 * accepted separators, compact digit forms, full-width text and the ends of the calendar. They
 * also cover texts that must give kMinimumOleDate, and weekdays on both sides of day 0, including
 * values that are not finite.
 */
#include "text/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/codepage/gbk_chars.h"
#include "testing/text_test_support.h"
#include "text/text_cut.h"

namespace dalvex {

namespace {

namespace gbk = platform::gbk;
using testing_support::FullWidth;
using testing_support::T;

// Day numbers of the OLE date (days since 1899-12-30).
constexpr double k20200901 = 44075.0;
// 2020-02-29 lies 185 days before 2020-09-01: 44075 - 185 = 43890.
constexpr double k20200229 = 43890.0;
// The year 2000 exercises the divisible-by-400 leap rule; 1900-02-29 is rejected among the
// failures below.
constexpr double k20000229 = 36585.0;
// Year 9999 is the largest that TextToDate accepts.
constexpr double k99991231 = 2958465.0;

// expected is the OLE value, with the time of day as the fraction of a day.
struct DateCase {
  Text text;
  double expected;
};

TEST(TextToDateTest, AcceptsEveryDocumentedForm) {
  // 15.5 / 24.0 is 15:30. The compact forms parse because each field reads at most 4 digits for
  // the year and 2 for the others. "2020-09-01 " passes because the separator after the day
  // accepts one space, and the missing time fields read as 0.
  const DateCase cases[] = {
      {T("2020-09-01"), k20200901},
      {T("2020/9/1"), k20200901},
      {T("20200901"), k20200901},
      {T("2020.09.01"), k20200901},
      {T("2020:09:01"), k20200901},
      {T("2020-09-01 "), k20200901},
      {T("2020-09-01 15:30:00"), k20200901 + 15.5 / 24.0},
      {T("2020-09-01-15-30"), k20200901 + 15.5 / 24.0},
      {T("202009011530"), k20200901 + 15.5 / 24.0},
      {T("2020-09-01 00:00:01"), k20200901 + 1.0 / 86400.0},
      {ConcatText(T("2020"), gbk::kYear, T("9"), gbk::kMonth, T("1"), gbk::kDay), k20200901},
      {ConcatText(T("2020"), gbk::kYear, T("09"), gbk::kMonth, T("01"), gbk::kDay, T("15"),
                  gbk::kHour, T("30"), gbk::kMinute, T("00"), gbk::kSecond),
       k20200901 + 15.5 / 24.0},
      // Whatever follows the seconds mark is not looked at.
      {ConcatText(T("2020-09-01 15:30:00"), gbk::kSecond, T("xyz")), k20200901 + 15.5 / 24.0},
      {FullWidth("2020-09-01"), k20200901},
      {FullWidth("2020-09-01 15:30:00"), k20200901 + 15.5 / 24.0},
      // Leap years, the calendar's ends, the OLE epoch.
      {T("2020-02-29"), k20200229},
      {T("2000-02-29"), k20000229},
      {T("0100-01-01"), -657434.0},
      {T("100-1-1"), -657434.0},
      {T("9999-12-31"), k99991231},
      {T("9999-12-31 23:59:59"), k99991231 + 86399.0 / 86400.0},
      {T("1899-12-30"), 0.0},
      // Before day 0 the time of day counts away from zero, as OLE dates do.
      {T("1899-12-29 06:00:00"), -1.25},
  };
  for (const auto& c : cases) {
    // The trace names the input when a case fails.
    SCOPED_TRACE(testing_support::Show(testing_support::V(c.text)));
    EXPECT_DOUBLE_EQ(TextToDate(c.text).oleDate, c.expected);
  }
}

TEST(TextToDateTest, GivesTheMinimumDateForAnythingElse) {
  // "2020-09-01  " fails because only one separator is skipped after the day, which leaves a space
  // where the end is required. "2020-09" fails because its day reads as 0, and "99-01-01" fails
  // because years below 100 are refused.
  const Text cases[] = {
      T(""),
      T("abc"),
      T("2020-02-30"),
      T("2020-13-01"),
      T("2020-00-10"),
      T("2020-09-00"),
      T("99-01-01"),
      T("2020-09"),
      T(" 2020-09-01"),
      T("2020-09-01x"),
      T("2020-09-01  "),
      T("2019-02-29"),
      T("1900-02-29"),
      T("2020-04-31"),
      T("2020--09-01"),
      T("10000-01-01"),
      T("2020-09-01 24:00:00"),
      T("2020-09-01 23:60:00"),
      T("2020-09-01 23:59:60"),
      T("2020-09-01 15:30:00:"),
      ConcatText(T("2020-09-01"), gbk::kYear),  // a separator in the wrong place
      ConcatText(T("2020-09-01"), testing_support::kZhong),
      T("2020-09-01\xB0"),  // a lead byte cut off at the end
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(testing_support::Show(testing_support::V(text)));
    // Exact equality holds because TextToDate returns the constant itself for a rejected text.
    EXPECT_EQ(TextToDate(text).oleDate, kMinimumOleDate);
  }
}

// Example: -1.25 truncates toward zero to day -1. fmod gives -1, adding 7 gives 6, and (6 + 6) % 7
// + 1 = 6, a Friday. NaN and infinity fall back to kMinimumOleDate and so share its weekday, 6.
TEST(DayOfWeekTest, NumbersWeekdaysFromSunday) {
  struct Case {
    double oleDate;
    int expected;
  } const cases[] = {
      {-657434.0, 6},  // 100-01-01, Friday
      {k20200901, 3},  // Tuesday
      {k20200901 + 0.99, 3},
      {k20200229, 7},  // Saturday
      {0.0, 7},        // 1899-12-30, Saturday
      {1.0, 1},        // Sunday
      {-1.0, 6},       // 1899-12-29, Friday
      {-1.25, 6},      // 1899-12-29 06:00
      {-36522.5, 4},   // 1800-01-01 12:00, Wednesday
      {25569.0, 5},    // 1970-01-01, Thursday
      {k99991231, 6},  // Friday
      {std::numeric_limits<double>::quiet_NaN(), 6},
      {std::numeric_limits<double>::infinity(), 6},
  };
  for (const auto& c : cases) {
    // The input value is printed with any failure.
    EXPECT_EQ(DayOfWeek(DateTime{c.oleDate}), c.expected) << c.oleDate;
  }
}

TEST(DayOfWeekTest, AgreesWithTextToDateForTimesBeforeTheEpoch) {
  // 1800-01-01 is day -36522, and TextToDate subtracts the half day to give -36522.5. Truncation
  // therefore returns to day -36522, whereas rounding down would land on the day before.
  EXPECT_EQ(DayOfWeek(TextToDate(T("1800-01-01 12:00:00"))), 4);
  EXPECT_EQ(DayOfWeek(TextToDate(T("1800-01-01 23:59:59"))), 4);
  EXPECT_EQ(DayOfWeek(TextToDate(T("2020-09-01"))), 3);
  // A rejected text gives kMinimumOleDate, whose weekday is 6.
  EXPECT_EQ(DayOfWeek(TextToDate(T("not a date"))), 6);
}

}  // namespace

}  // namespace dalvex
