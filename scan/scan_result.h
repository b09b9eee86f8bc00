#pragma once
// What the market scan found, fund by fund and over all of them: each
// fund's weekday tallies and statistics with its chi-square p-value, the
// Benjamini-Hochberg q-value over every fund tested, and a summary: how many
// funds were asked, counted, failed, money funds, too short; how many show
// a weekday effect at the chosen false discovery rate and which weekday is
// best among them; and all counted days pooled per weekday.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plan/pooled_effects.h"
#include "query/history_day.h"
#include "query/weekday_counts.h"
#include "query/weekday_statistics.h"
#include "scan/fund_listing.h"
#include "scan/pooled_weekdays.h"

namespace dalvex {

enum class ScanStatus {
  kCounted,    // tested: enough counted days with rises and falls
  kTooShort,   // fewer counted days than the minimum (no test)
  kMoneyFund,  // no rise/fall data: a money-market fund
  kFailed,     // its history could not be had whole
  kNotListed,  // a code asked for (--codes) that the fund list does not hold
};

// The purchase plan's answer for a counted fund (plan/): the weekday whose
// orders get the most units against the fund's trend, by how much with its
// 95% interval, and whether the weekdays differ at all, with that test's
// q-values over every fund.
struct ScanRowPlan {
  std::int8_t bestWeekday = 0;              // 1 = Monday ... 5 = Friday; 0 for none
  double effect = WeekdayStatistics::kNaN;  // percent, the best weekday's
  double low = WeekdayStatistics::kNaN;
  double high = WeekdayStatistics::kNaN;
  double pValue = WeekdayStatistics::kNaN;    // the weekdays differ
  double qValue = WeekdayStatistics::kNaN;    // Benjamini-Hochberg over funds
  double qValueBy = WeekdayStatistics::kNaN;  // Benjamini-Yekutieli over funds
};

struct ScanRow {
  FundListing fund;
  ScanStatus status = ScanStatus::kFailed;
  std::string failure;  // UTF-8, for kFailed
  bool fromStore = false;
  WeekdayTallies tallies{};
  FundStatistics statistics;  // over the days in the range
  std::int64_t countedDays = 0;
  double pValue = WeekdayStatistics::kNaN;  // NaN when not tested
  double qValue = WeekdayStatistics::kNaN;
  int bestWeekday = 0;  // 1 = Monday ... 5 = Friday, by rise share; 0 for none
  int worstWeekday = 0;
  ScanRowPlan plan;  // for kCounted
};

// The row of one fund from its whole history: the days inside the range
// (inclusive; empty bounds leave that side open) are counted and tested.
// A fund with fewer than `minimumDays` counted days is kTooShort. When
// `daysInRange` is given it receives the days inside the range.
ScanRow RowFromHistory(const FundListing& fund, const HistoryDays& wholeHistory,
                       const std::string& from, const std::string& to, std::int64_t minimumDays,
                       HistoryDays* daysInRange = nullptr);

struct ScanSummary {
  std::int64_t asked = 0;
  std::int64_t counted = 0;
  std::int64_t failed = 0;
  std::int64_t moneyFunds = 0;
  std::int64_t tooShort = 0;
  std::int64_t notListed = 0;
  std::int64_t fromStore = 0;
  double fdr = 0.05;
  std::int64_t withEffect = 0;  // counted funds with q <= fdr
  // Among those: how many have each weekday (index 0 Monday) as their best.
  std::array<std::int64_t, 5> bestWeekdayOfEffects{};
  // Every counted fund's days, pooled per weekday, with the rise share's 95%
  // interval clustered by date (pooled_weekdays.h).
  std::array<std::int64_t, 5> pooledRises{};
  std::array<std::int64_t, 5> pooledFalls{};
  std::array<ShareInterval, 5> pooledInterval{};
  // The purchase plan over the market: how many counted funds have each
  // weekday as their best (most units against the trend), how many of
  // them differ at the false discovery rate (Benjamini-Hochberg), and the
  // weekday effects pooled over every counted fund, their interval
  // clustered by week (plan/pooled_effects.h).
  std::array<std::int64_t, 5> planBestWeekdays{};
  std::int64_t planDiffering = 0;
  std::array<PooledEffect, 5> pooledEffects{};
  bool interrupted = false;
};

// What the order and the summary need of one finished row; the row itself
// is kept elsewhere, at `record`. About 40 bytes, where a row with its
// statistics is about 600.
struct ScanKey {
  std::uint64_t record = 0;
  double pValue = WeekdayStatistics::kNaN;
  double qValue = WeekdayStatistics::kNaN;
  std::array<char, 8> code{};  // NUL-padded; a fund code has 1 to 6 characters
  ScanStatus status = ScanStatus::kFailed;
  std::int8_t bestWeekday = 0;
  bool fromStore = false;
  std::int8_t planBestWeekday = 0;
  double planPValue = WeekdayStatistics::kNaN;
  double planQValue = WeekdayStatistics::kNaN;
  double planQValueBy = WeekdayStatistics::kNaN;
};

// The scan's rows as they finish: their keys, and every counted fund's days
// pooled per weekday.
class ScanRanking {
 public:
  // `countedDays` are the days the row counted (those in the range); they
  // join the pooled weekdays when the row is kCounted.
  void Add(const ScanRow& row, std::uint64_t record, const HistoryDays& countedDays);
  std::size_t size() const { return keys_.size(); }

  // Sets every key's q-value (over the keys with a p-value), sorts the keys
  // (tested ones by q-value, then p-value, then code; the rest after them
  // by status, then code) and sums up.
  ScanSummary Finish(double fdr, std::int64_t asked);
  const std::vector<ScanKey>& keys() const { return keys_; }

 private:
  std::vector<ScanKey> keys_;
  PooledWeekdays pooled_;
  PooledEffects pooledEffects_;
};

// The finished rows in the ranking's order, each with its q-value, handed
// to `visit` one at a time; false when a row could not be had.
using ScanRowVisitor = std::function<void(const ScanRow&)>;
using EachScanRow = std::function<bool(const ScanRowVisitor& visit)>;

// "counted", "too_short", "money_fund", "failed", "not_listed"
const char* ScanStatusKey(ScanStatus status);

}  // namespace dalvex
