#pragma once
// When a stored history is new enough to count without asking again. Net
// values of a trading day are published in its evening (Beijing time); the
// newest day that can be known at a moment is the latest Monday-to-Friday
// whose evening (21:00 Beijing) has passed. A stored fund is fresh when it
// holds that day, or when it was fetched after that evening (then the
// service had nothing newer: a holiday, or a fund that stopped publishing).
// With a maximum age the user chooses instead: fresh is what was fetched
// less than that long ago, newer days or not (0 makes nothing fresh; 7
// counts a week-old store without asking).

#include <cstdint>
#include <optional>

namespace dalvex {

// The day number (days since 1970-01-01) of the newest trading day whose
// values can be published at `nowUtcSeconds`, and the moment (UTC seconds)
// they are taken to be.
std::int32_t NewestKnowableDay(std::int64_t nowUtcSeconds);
std::int64_t PublicationMoment(std::int32_t dayNumber);

bool StoredIsFresh(std::int32_t newestStoredDay, std::int64_t fetchedAtUtcSeconds,
                   std::int64_t nowUtcSeconds, std::optional<double> maxAgeDays);

}  // namespace dalvex
