/*
 * Builds a fund's scan row from its history and ranks the scan's rows. RowFromHistory limits the
 * days to the range and tallies them by weekday. It picks the best and worst weekdays and, for
 * rows with enough days, adds the independence p-value and the weekly plan's effect.
 * ScanRanking::Add keeps a compact key per row and pools the days of counted rows. Finish assigns
 * q-values, sorts the keys and totals the summary, so it belongs after the last Add.
 */
#include "scan/scan_result.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "plan/effect_bootstrap.h"
#include "plan/trading_series.h"
#include "plan/weekday_effect.h"
#include "query/data_script_history.h"
#include "query/false_discovery.h"
#include "query/weekday_tally.h"
#include "text/encoding.h"

namespace dalvex {

namespace {

// The weekdays with the highest and the lowest rise share (the first of
// equals); 0 when no weekday has a counted day.
// The weekly plan's weekday effects of a fund's counted days, with their
// bootstrap intervals and the test that the weekdays differ.
ScanRowPlan PlanOf(const HistoryDays& days) {
  // With no best weekday (best below 0) the plan stays default; otherwise the weekday is stored
  // 1-based, and the plan gets that weekday's effect, its interval and the joint p-value.
  const WeekdayEffects effects =
      EstimateWeekdayEffects(WeeklyDeviations(MakeTradingSeries(days), false), {});
  ScanRowPlan plan;
  if (effects.best < 0) return plan;
  plan.bestWeekday = static_cast<std::int8_t>(effects.best + 1);
  plan.effect = effects.effect[effects.best];
  plan.low = effects.low[effects.best];
  plan.high = effects.high[effects.best];
  plan.pValue = effects.jointPValue;
  return plan;
}

std::pair<int, int> BestAndWorst(const FundStatistics& statistics) {
  // Weekdays are numbered 1 to 5 and 0 means none; NaN shares are skipped and strict comparisons
  // keep the first of equals, so shares 0.5, 0.6, 0.6, 0.4, NaN give best 2 and worst 4.
  int best = 0;
  int worst = 0;
  for (int k = 1; k <= 5; ++k) {
    const double share = statistics.weekdays[static_cast<std::size_t>(k - 1)].riseShare;
    if (std::isnan(share)) continue;
    if (best == 0 || share > statistics.weekdays[static_cast<std::size_t>(best - 1)].riseShare) {
      best = k;
    }
    if (worst == 0 || share < statistics.weekdays[static_cast<std::size_t>(worst - 1)].riseShare) {
      worst = k;
    }
  }
  return {best, worst};
}

// Orders rows that the q-values do not separate: counted first, not listed last.
int StatusOrder(ScanStatus status) {
  switch (status) {
    case ScanStatus::kCounted:
      return 0;
    case ScanStatus::kTooShort:
      return 1;
    case ScanStatus::kMoneyFund:
      return 2;
    case ScanStatus::kFailed:
      return 3;
    case ScanStatus::kNotListed:
      break;
  }
  return 4;
}

}  // namespace

ScanRow RowFromHistory(const FundListing& fund, const HistoryDays& wholeHistory,
                       const std::string& from, const std::string& to, std::int64_t minimumDays,
                       HistoryDays* daysInRange) {
  ScanRow row;
  row.fund = fund;
  HistoryDays inRange;
  // When both bounds are empty, the whole history is used by reference without a copy; otherwise
  // the bounds are converted from UTF-8 before DaysInRange filters.
  if (!from.empty() || !to.empty()) {
    inRange = DaysInRange(wholeHistory, Utf8ToAnsi(from), Utf8ToAnsi(to));
  }
  const HistoryDays& days = from.empty() && to.empty() ? wholeHistory : inRange;
  row.tallies = TallyDays(days);
  row.statistics = ComputeWeekdayStatistics(days, row.tallies);
  for (const WeekdayTally& tally : row.tallies) row.countedDays += tally.rises + tally.falls;
  if (daysInRange != nullptr) *daysInRange = days;
  const auto [best, worst] = BestAndWorst(row.statistics);
  row.bestWeekday = best;
  row.worstWeekday = worst;
  // The minimum is raised to at least 1, so a row with no counted days is too short even when
  // minimumDays is 0; too-short rows keep their tallies and best and worst but get no p-value or
  // plan.
  if (row.countedDays < std::max<std::int64_t>(minimumDays, 1)) {
    row.status = ScanStatus::kTooShort;
    return row;
  }
  row.status = ScanStatus::kCounted;
  // The p-value is set only when the independence test could be run; otherwise the row keeps its
  // default.
  if (row.statistics.independence.possible) row.pValue = row.statistics.independence.pValue;
  row.plan = PlanOf(days);
  return row;
}

void ScanRanking::Add(const ScanRow& row, std::uint64_t record, const HistoryDays& countedDays) {
  ScanKey key;
  key.record = record;
  key.pValue = row.pValue;
  key.qValue = row.qValue;
  // A code longer than the key's fixed array is cut to the array's size.
  std::memcpy(key.code.data(), row.fund.code.data(),
              std::min(row.fund.code.size(), key.code.size()));
  key.status = row.status;
  key.bestWeekday = static_cast<std::int8_t>(row.bestWeekday);
  key.fromStore = row.fromStore;
  key.planBestWeekday = row.plan.bestWeekday;
  key.planPValue = row.plan.pValue;
  keys_.push_back(key);
  // Only counted rows feed the pools, so `countedDays` must be the days this row counted.
  if (row.status == ScanStatus::kCounted) {
    pooled_.Add(countedDays);
    pooledEffects_.Add(WeeklyDeviations(MakeTradingSeries(countedDays), false));
  }
}

ScanSummary ScanRanking::Finish(double fdr, std::int64_t asked) {
  std::vector<double> pValues;
  pValues.reserve(keys_.size());
  for (const ScanKey& key : keys_) pValues.push_back(key.pValue);
  // Every key's p-value goes in, tested or not, and each q-value comes back in the same position;
  // the plan p-values get both Benjamini-Hochberg and Benjamini-Yekutieli q-values.
  const std::vector<double> qValues = BenjaminiHochbergQValues(pValues);
  for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i].qValue = qValues[i];
  pValues.clear();
  for (const ScanKey& key : keys_) pValues.push_back(key.planPValue);
  const std::vector<double> planQ = BenjaminiHochbergQValues(pValues);
  const std::vector<double> planQBy = BenjaminiYekutieliQValues(pValues);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    keys_[i].planQValue = planQ[i];
    keys_[i].planQValueBy = planQBy[i];
  }

  // Tested rows (q-value not NaN) come first, ordered by q-value and then p-value; ties and
  // untested rows fall back to status order, then code.
  std::sort(keys_.begin(), keys_.end(), [](const ScanKey& a, const ScanKey& b) {
    const bool aTested = !std::isnan(a.qValue);
    const bool bTested = !std::isnan(b.qValue);
    if (aTested != bTested) return aTested;
    if (aTested && (a.qValue != b.qValue || a.pValue != b.pValue)) {
      return std::tie(a.qValue, a.pValue) < std::tie(b.qValue, b.pValue);
    }
    if (StatusOrder(a.status) != StatusOrder(b.status)) {
      return StatusOrder(a.status) < StatusOrder(b.status);
    }
    // Byte order, as std::string compares the codes.
    return std::memcmp(a.code.data(), b.code.data(), a.code.size()) < 0;
  });

  ScanSummary summary;
  summary.asked = asked;
  summary.fdr = fdr;
  for (std::size_t i = 0; i < 5; ++i) {
    summary.pooledRises[i] = pooled_.Rises(i);
    summary.pooledFalls[i] = pooled_.Falls(i);
  }
  summary.pooledInterval = pooled_.Intervals();
  summary.pooledEffects = pooledEffects_.Effects();
  for (const ScanKey& key : keys_) {
    if (key.fromStore) ++summary.fromStore;
    switch (key.status) {
      case ScanStatus::kCounted:
        ++summary.counted;
        break;
      case ScanStatus::kTooShort:
        ++summary.tooShort;
        break;
      case ScanStatus::kMoneyFund:
        ++summary.moneyFunds;
        break;
      case ScanStatus::kFailed:
        ++summary.failed;
        break;
      case ScanStatus::kNotListed:
        ++summary.notListed;
        break;
    }
    if (key.status != ScanStatus::kCounted) continue;
    if (key.planBestWeekday >= 1) {
      ++summary.planBestWeekdays[static_cast<std::size_t>(key.planBestWeekday - 1)];
    }
    // planDiffering uses the Benjamini-Hochberg plan q-value; the summary does not read the
    // Benjamini-Yekutieli one.
    if (!std::isnan(key.planQValue) && key.planQValue <= fdr) ++summary.planDiffering;
    if (!std::isnan(key.qValue) && key.qValue <= fdr) {
      ++summary.withEffect;
      // The weekday count rises only when the row has a best weekday, at index best minus 1.
      if (key.bestWeekday >= 1)
        ++summary.bestWeekdayOfEffects[static_cast<std::size_t>(key.bestWeekday - 1)];
    }
  }
  return summary;
}

const char* ScanStatusKey(ScanStatus status) {
  switch (status) {
    case ScanStatus::kCounted:
      return "counted";
    case ScanStatus::kTooShort:
      return "too_short";
    case ScanStatus::kMoneyFund:
      return "money_fund";
    case ScanStatus::kFailed:
      return "failed";
    case ScanStatus::kNotListed:
      // kNotListed, and any value outside the listed cases, maps to not_listed.
      break;
  }
  return "not_listed";
}

}  // namespace dalvex
