#include "scan/store_freshness.h"

#include <gtest/gtest.h>

#include "testing/beijing_calendar.h"

namespace dalvex {
namespace {

using testing_support::Beijing;
using testing_support::Day;

TEST(StoreFreshness, TheNewestKnowableDayIsTheLastWeekdayWhoseEveningHasPassed) {
  const struct {
    std::int64_t now;
    std::int32_t expected;
  } cases[] = {
      {Beijing(2026, 12, 11, 22), Day(2026, 12, 11)},  // Friday evening: Friday
      {Beijing(2026, 12, 11, 15), Day(2026, 12, 10)},  // Friday afternoon: Thursday
      {Beijing(2026, 12, 13, 10), Day(2026, 12, 11)},  // Sunday: Friday
      {Beijing(2026, 12, 14, 20), Day(2026, 12, 11)},  // Monday before 21:00: Friday
      {Beijing(2026, 12, 15, 1), Day(2026, 12, 14)},   // Tuesday 01:00 (Monday 17:00 UTC)
  };
  for (const auto& c : cases) EXPECT_EQ(NewestKnowableDay(c.now), c.expected) << c.now;
}

TEST(StoreFreshness, FreshWhenItHoldsThatDayOrWasFetchedAfterItsEvening) {
  const std::int64_t sundayNoon = Beijing(2026, 12, 13, 12);
  const std::int32_t friday = Day(2026, 12, 11);
  const std::int32_t thursday = Day(2026, 12, 10);
  // Holds Friday, fetched on Friday evening.
  EXPECT_TRUE(StoredIsFresh(friday, Beijing(2026, 12, 11, 22), sundayNoon, std::nullopt));
  // Thursday's values fetched Friday afternoon: Friday's came out since.
  EXPECT_FALSE(StoredIsFresh(thursday, Beijing(2026, 12, 11, 15), sundayNoon, std::nullopt));
  // Thursday's values fetched Saturday: nothing newer was there (a holiday).
  EXPECT_TRUE(StoredIsFresh(thursday, Beijing(2026, 12, 12, 9), sundayNoon, std::nullopt));
  // A maximum age decides instead: fetched 1.5 days ago.
  EXPECT_FALSE(StoredIsFresh(friday, sundayNoon - 36 * 3600, sundayNoon, 1.0));
  EXPECT_TRUE(StoredIsFresh(friday, sundayNoon - 36 * 3600, sundayNoon, 2.0));
  // A week-old store without the newest day is fresh for --max-age 8 ...
  EXPECT_TRUE(StoredIsFresh(Day(2026, 12, 4), sundayNoon - 7 * 86400, sundayNoon, 8.0));
  // ... and a store of a minute ago is stale for --max-age 0.
  EXPECT_FALSE(StoredIsFresh(friday, sundayNoon - 60, sundayNoon, 0.0));
}

}  // namespace
}  // namespace dalvex
