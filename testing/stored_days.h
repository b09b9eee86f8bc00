#pragma once
// Days of history for the history store's tests (header-only): runs of
// trading days with two-decimal changes made from a seed, so a child
// process and its parent make the same days for the same seed, and a
// field-by-field comparison under which NaN equals NaN.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "query/history_day.h"

namespace dalvex::testing_support {

// SplitMix64: the same numbers from the same seed in every process.
class SeededNumbers {
 public:
  explicit SeededNumbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, bound).
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

// `count` days, Monday to Friday from `firstDay` on (weekend days
// skipped), each with a change of -9.99% to 9.99% in hundredths; a day
// rises when its change is above 0 and falls when below.
inline HistoryDays TradingDays(std::int32_t firstDay, int count, std::uint64_t seed) {
  SeededNumbers numbers(seed);
  HistoryDays days;
  days.reserve(static_cast<std::size_t>(count));
  std::int32_t dayNumber = firstDay;
  while (static_cast<int>(days.size()) < count) {
    HistoryDay day = DayOfNumber(dayNumber++);
    if (day.weekdayIndex < 0) continue;
    const int hundredths = static_cast<int>(numbers.Below(1999)) - 999;
    day.changePercent = hundredths / 100.0;
    day.rise = hundredths > 0;
    day.fall = hundredths < 0;
    days.push_back(day);
  }
  return days;
}

// Empty when the days are the same, field by field (NaN changes equal);
// else the first difference.
inline std::string DaysDifference(const HistoryDays& actual, const HistoryDays& expected) {
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " days, expected " + std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const HistoryDay& a = actual[i];
    const HistoryDay& e = expected[i];
    const bool sameChange = (std::isnan(a.changePercent) && std::isnan(e.changePercent)) ||
                            a.changePercent == e.changePercent;
    const auto text = [](const HistoryDay& day) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "{%d, %d, %d, %d, %.17g}", day.dayNumber,
                    day.weekdayIndex, day.rise, day.fall, day.changePercent);
      return std::string(buffer);
    };
    if (a.dayNumber != e.dayNumber || a.weekdayIndex != e.weekdayIndex || a.rise != e.rise ||
        a.fall != e.fall || !sameChange) {
      return "day " + std::to_string(i) + ": " + text(a) + ", expected " + text(e);
    }
  }
  return {};
}

}  // namespace dalvex::testing_support
