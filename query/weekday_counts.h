#pragma once
// The rises and falls counted for each weekday, Monday to Friday: the
// numbers a query's result and every front end share.

#include <array>
#include <cstdint>

namespace dalvex {

// The counts of one weekday; both start at zero for every query.
struct WeekdayTally {
  std::int32_t rises = 0;
  std::int32_t falls = 0;
  bool operator==(const WeekdayTally&) const = default;
};

using WeekdayTallies = std::array<WeekdayTally, 5>;  // [0] Monday ... [4] Friday

}  // namespace dalvex
