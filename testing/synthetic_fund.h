#pragma once
// Made-up fund histories for the plan's tests: trading days from a Monday,
// each day's change drawn from a normal distribution (in percent), with a
// weekday's mean shifted, days left out as holidays, and the days listed
// newest first as the service lists them. Seeded, so a failure repeats.

#include <cstdint>
#include <random>

#include "query/history_day.h"

namespace dalvex::testing_support {

struct SyntheticFund {
  std::int32_t firstMonday = 16440;  // 2015-01-05
  int tradingDays = 1250;
  double driftPercent = 0.05;   // mean daily change
  double sdPercent = 1.0;       // its spread
  int shiftedWeekday = -1;      // 0 Monday ... 4 Friday; -1 for none
  double shiftPercent = 0;      // added to that weekday's mean
  double holidayChance = 0.03;  // a weekday without a value
  std::uint64_t seed = 1;
};

inline HistoryDays MakeSyntheticDays(const SyntheticFund& fund) {
  std::mt19937_64 engine(fund.seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  HistoryDays oldestFirst;
  std::int32_t day = fund.firstMonday;
  while (static_cast<int>(oldestFirst.size()) < fund.tradingDays) {
    const HistoryDay dated = DayOfNumber(day++);
    if (dated.weekdayIndex < 0) continue;
    // A holiday's draw is dropped with the day.
    double change = fund.driftPercent + fund.sdPercent * noise(engine);
    if (dated.weekdayIndex == fund.shiftedWeekday) change += fund.shiftPercent;
    if (!oldestFirst.empty() && chance(engine) < fund.holidayChance) continue;
    HistoryDay kept = dated;
    kept.changePercent = change;
    kept.rise = change > 0;
    kept.fall = change < 0;
    oldestFirst.push_back(kept);
  }
  return HistoryDays(oldestFirst.rbegin(), oldestFirst.rend());
}

}  // namespace dalvex::testing_support
