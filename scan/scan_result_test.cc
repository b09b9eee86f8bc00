/*
 * Checks ScanRanking from Add to Finish. Nine rows of every status are added, with records from
 * 1000 on and Monday days built from their tallies. Finish must then set Benjamini-Hochberg
 * q-values on the tested keys, put all keys in order, and fill the summary's counts, the weekday
 * tally of funds with an effect and the pooled Monday figures. Only counted rows may join the
 * pool, which the too-short row's 100 Monday rises put to the test.
 */
#include "scan/scan_result.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace dalvex {
namespace {

// Builds a row holding only what the ranking reads: code, status, p-value, best weekday, store
// flag and the Monday tally. Every other weekday's tally stays zero and the status defaults
// nowhere, since each call gives one.
ScanRow Row(const std::string& code, ScanStatus status, double p, int best, bool fromStore,
            std::int32_t mondayRises = 0, std::int32_t mondayFalls = 0) {
  ScanRow row;
  row.fund.code = code;
  row.status = status;
  row.pValue = p;
  row.bestWeekday = best;
  row.fromStore = fromStore;
  row.tallies[0] = {mondayRises, mondayFalls};
  return row;
}

// Five funds tested, with q-values worked by hand: p sorted 0.001, 0.01,
// 0.01, 0.03, 0.5 over m = 5 give p*m/rank 0.005, 0.025, 0.0167, 0.0375,
// 0.5, and the running minimum from the top 0.005, 0.0167, 0.0167, 0.0375,
// 0.5. At an FDR of 0.02 three funds show an effect.
TEST(ScanRanking, OrdersByQThenPThenCodeAndTheUntestedByStatus) {
  constexpr double kNaN = WeekdayStatistics::kNaN;
  // Two tested rows share p = 0.01, so their q-values tie and only the code can order them. The
  // short codes 0000 and 00002 share a status and are ordered by code too.
  const std::vector<ScanRow> rows = {
      Row("900001", ScanStatus::kFailed, kNaN, 0, false),
      Row("000010", ScanStatus::kCounted, 0.01, 2, false, 7, 3),
      Row("000300", ScanStatus::kCounted, 0.5, 1, true, 1, 1),
      Row("00002", ScanStatus::kTooShort, kNaN, 3, false, 100, 0),
      Row("000009", ScanStatus::kCounted, 0.01, 2, false, 2, 8),
      Row("000200", ScanStatus::kMoneyFund, kNaN, 0, true),
      Row("000100", ScanStatus::kCounted, 0.001, 1, false),
      Row("000030", ScanStatus::kCounted, 0.03, 5, false),
      Row("0000", ScanStatus::kTooShort, kNaN, 0, false),
  };
  ScanRanking ranking;
  // Each fund's Monday rises and falls as days, one fund-day a Monday.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    HistoryDays days;
    std::int32_t monday = 4;  // 1970-01-05
    for (std::int32_t r = 0; r < rows[i].tallies[0].rises; ++r, monday += 7) {
      days.push_back(DayOfNumber(monday));
      days.back().rise = true;
    }
    for (std::int32_t f = 0; f < rows[i].tallies[0].falls; ++f, monday += 7) {
      days.push_back(DayOfNumber(monday));
      days.back().fall = true;
    }
    // The record is 1000 plus the input index, so each expected record below names the row it came
    // from.
    ranking.Add(rows[i], 1000 + i, days);
  }
  // Asked is given as 12 against 9 rows, so the summary must take it from the argument and not
  // count the rows.
  const ScanSummary summary = ranking.Finish(0.02, 12);

  struct Expected {
    const char* code;
    std::uint64_t record;
    double q;
  };
  // Tested keys come by q, with 000009 before 000010 at equal q and p. The untested follow by the
  // enum's order of status: too short, then money fund, then failed.
  const std::vector<Expected> expected = {
      {"000100", 1006, 0.005},  {"000009", 1004, 0.05 / 3}, {"000010", 1001, 0.05 / 3},
      {"000030", 1007, 0.0375}, {"000300", 1002, 0.5},      {"0000", 1008, kNaN},
      {"00002", 1003, kNaN},    {"000200", 1005, kNaN},     {"900001", 1000, kNaN},
  };
  ASSERT_EQ(ranking.keys().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ScanKey& key = ranking.keys()[i];
    EXPECT_EQ(std::string(key.code.data()), expected[i].code) << i;
    EXPECT_EQ(key.record, expected[i].record) << i;
    if (std::isnan(expected[i].q)) {
      EXPECT_TRUE(std::isnan(key.qValue)) << i;
    } else {
      EXPECT_NEAR(key.qValue, expected[i].q, 1e-12) << i;
    }
  }

  EXPECT_EQ(summary.asked, 12);
  EXPECT_EQ(summary.counted, 5);
  EXPECT_EQ(summary.tooShort, 2);
  EXPECT_EQ(summary.moneyFunds, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.fromStore, 2);
  EXPECT_EQ(summary.withEffect, 3);
  // The three funds with q at most 0.02 have best weekdays 1, 2 and 2: one Monday and two
  // Tuesdays.
  EXPECT_EQ(summary.bestWeekdayOfEffects, (std::array<std::int64_t, 5>{1, 2, 0, 0, 0}));
  // Only counted funds are pooled: the too-short fund's 100 Monday rises
  // are left out.
  EXPECT_EQ(summary.pooledRises[0], 7 + 1 + 2);
  EXPECT_EQ(summary.pooledFalls[0], 3 + 1 + 8);
  // The pooled Monday rise share is 10 of 22 days, and the interval must hold it on both sides.
  EXPECT_LT(summary.pooledInterval[0].low, 10.0 / 22);
  EXPECT_GT(summary.pooledInterval[0].high, 10.0 / 22);
}

}  // namespace
}  // namespace dalvex
