#pragma once
// Every counted fund's days pooled per weekday, with an interval for each
// weekday's rise share that treats one trading day, not one fund-day, as the
// unit. Funds move together: on a day the market rises most funds rise, so
// the fund-days of one date are far from independent, and an interval that
// counted them as such would be many times too narrow.
//
// The share is the plain pooled one (rises over rises and falls of every
// counted fund-day of the weekday). Its interval is the cluster-robust one
// with the date as the cluster: the share is a ratio of two sums over
// dates, and its standard error is taken from the spread of each date's
// rises around what the share predicts for that date's fund-days,
//   se^2 = D / (D - 1) * sum over dates of (r_d - p * n_d)^2 / N^2,
// with D dates, r_d rises and n_d counted fund-days on date d and N the sum
// of n_d; the 95% interval is p +/- t(0.975, D - 1) * se, cut to [0, 1].

#include <array>
#include <cstdint>
#include <unordered_map>

#include "query/history_day.h"
#include "query/weekday_statistics.h"

namespace dalvex {

class PooledWeekdays {
 public:
  // Adds the counted days of one fund (days on a weekend count nowhere, as
  // in the fund's own tally).
  void Add(const HistoryDays& days);

  std::int64_t Rises(std::size_t weekday) const { return rises_[weekday]; }
  std::int64_t Falls(std::size_t weekday) const { return falls_[weekday]; }
  // Dates with at least one counted fund-day on the weekday.
  std::int64_t Dates(std::size_t weekday) const;

  // The 95% interval of each weekday's pooled rise share (index 0 Monday),
  // clustered by date; NaN bounds for a weekday without counted days. A
  // weekday seen on one date only has no spread to measure: its interval is
  // the whole of [0, 1].
  std::array<ShareInterval, 5> Intervals() const;

 private:
  struct DateCounts {
    std::int64_t rises = 0;
    std::int64_t falls = 0;
    std::int8_t weekday = 0;
  };
  std::unordered_map<std::int32_t, DateCounts> byDate_;
  std::array<std::int64_t, 5> rises_{};
  std::array<std::int64_t, 5> falls_{};
};

}  // namespace dalvex
