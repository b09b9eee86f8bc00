/*
 * Checks DaysInRange on day lists built from date texts. Each case expects the days between the
 * bounds, inclusive and compared by date, in the input's newest-first order. An empty or
 * unreadable bound leaves that side open. Days and Dates convert between texts and HistoryDays.
 */
#include "query/data_script_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dalvex {
namespace {

HistoryDays Days(const std::vector<const char*>& dates) {
  HistoryDays days;
  for (const char* date : dates) days.push_back(DayDatedBy(date));
  return days;
}

std::vector<std::string> Dates(const HistoryDays& days) {
  std::vector<std::string> dates;
  for (const HistoryDay& day : days) dates.emplace_back(DateTextOf(day.dayNumber).c_str());
  return dates;
}

TEST(DaysInRange, KeepsBothEndsAndComparesByDate) {
  // Newest first and across the leap day, so a bound on 2020-02-29 must be read as a real date.
  const HistoryDays days = Days({"2020-03-02", "2020-03-01", "2020-02-29", "2020-02-28"});
  const struct {
    const char* start;
    const char* end;
    std::vector<std::string> kept;
  } cases[] = {
      {"2020-02-29", "2020-03-01", {"2020-03-01", "2020-02-29"}},
      {"2020-03-02", "2020-03-02", {"2020-03-02"}},
      // The way the window's example writes a date is not the only one a
      // user types; any date the program reads is compared as a date.
      {"2020/2/29", "2020-3-1", {"2020-03-01", "2020-02-29"}},
      {"2020-03-01", "", {"2020-03-02", "2020-03-01"}},
      {"", "2020-02-28", {"2020-02-28"}},
      {"", "", {"2020-03-02", "2020-03-01", "2020-02-29", "2020-02-28"}},
      {"not a date", "2020-02-30", {"2020-03-02", "2020-03-01", "2020-02-29", "2020-02-28"}},
      {"2020-03-02", "2020-02-28", {}},
  };
  // The bounds are streamed after a failed check so that the failing case is named.
  for (const auto& c : cases) {
    EXPECT_EQ(Dates(DaysInRange(days, c.start, c.end)), c.kept) << c.start << " .. " << c.end;
  }
}

// An undated day is dropped only when some bound is a date, since DaysInRange returns the list
// untouched when neither bound is one.
TEST(DaysInRange, DropsADayWithoutADateOnlyWhenARangeIsAsked) {
  const HistoryDays days = Days({"2020-03-02", "garbage"});
  EXPECT_EQ(Dates(DaysInRange(days, "2020-01-01", "2020-12-31")),
            (std::vector<std::string>{"2020-03-02"}));
  // Only the size is compared here, so no date text is needed for the undated day.
  EXPECT_EQ(DaysInRange(days, "", "").size(), 2u);
}

}  // namespace
}  // namespace dalvex
