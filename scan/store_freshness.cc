/*
 * Turns a moment into the newest trading day whose values are out. It takes 13 hours off the UTC
 * time, floors to a day and steps back over weekends. A stored history is then judged against that
 * day, or against a maximum age when one is given.
 */
#include "scan/store_freshness.h"

namespace dalvex {

namespace {

constexpr std::int64_t kDay = 86'400;
// 21:00 in Beijing (UTC+8) is 13:00 UTC.
constexpr std::int64_t kPublishedAfterMidnightUtc = 13 * 3'600;

// Rounds toward minus infinity, unlike /: FloorDiv(-1, 86400) is -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// 0 = Sunday ... 6 = Saturday; 1970-01-01 was a Thursday.
int WeekdayOf(std::int64_t dayNumber) { return static_cast<int>(((dayNumber + 4) % 7 + 7) % 7); }

}  // namespace

std::int64_t PublicationMoment(std::int32_t dayNumber) {
  return static_cast<std::int64_t>(dayNumber) * kDay + kPublishedAfterMidnightUtc;
}

std::int32_t NewestKnowableDay(std::int64_t nowUtcSeconds) {
  // Monday 20:00 Beijing is 12:00 UTC. Less 13 hours it falls on Sunday, so the loop steps back to
  // Friday.
  std::int64_t day = FloorDiv(nowUtcSeconds - kPublishedAfterMidnightUtc, kDay);
  while (WeekdayOf(day) == 0 || WeekdayOf(day) == 6) --day;
  return static_cast<std::int32_t>(day);
}

bool StoredIsFresh(std::int32_t newestStoredDay, std::int64_t fetchedAtUtcSeconds,
                   std::int64_t nowUtcSeconds, std::optional<double> maxAgeDays) {
  if (maxAgeDays) {
    return static_cast<double>(nowUtcSeconds - fetchedAtUtcSeconds) < *maxAgeDays * kDay;
  }
  const std::int32_t expected = NewestKnowableDay(nowUtcSeconds);
  return newestStoredDay >= expected || fetchedAtUtcSeconds >= PublicationMoment(expected);
}

}  // namespace dalvex
