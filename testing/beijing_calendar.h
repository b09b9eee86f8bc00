#pragma once
// Dates for tests of the store's freshness rule and the scan's plan: the day
// number of a civil date, and the UTC seconds of a Beijing wall-clock hour
// (UTC+8, no daylight saving).

#include <chrono>
#include <cstdint>

namespace dalvex::testing_support {

// Days since 1970-01-01 of y-m-d.
inline std::int32_t Day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return static_cast<std::int32_t>(
      sys_days(year(y) / month(m) / day(d)).time_since_epoch().count());
}

// UTC seconds of `hour`:00 in Beijing on y-m-d.
inline std::int64_t Beijing(int y, unsigned m, unsigned d, int hour) {
  return static_cast<std::int64_t>(Day(y, m, d)) * 86400 + (hour - 8) * 3600;
}

}  // namespace dalvex::testing_support
