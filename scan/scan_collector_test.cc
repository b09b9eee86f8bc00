/*
 * Tests that ScanCollector turns each fetched, stored or unlisted fund into one spilled, ranked
 * row and saves only fetched histories and money funds to the store. Each test builds a collector
 * over a fresh store and spill in a scratch folder and feeds it funds. It then calls Finish before
 * reading the rows back through RowsInOrder, because Finish gives the keys their q-values and
 * their order.
 */
#include "scan/scan_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/plot_file_checks.h"

namespace dalvex {
namespace {

// Thirty weeks of Monday-to-Friday days, every one a rise.
HistoryDays RisingWeeks(int weeks) {
  HistoryDays days;
  const std::int32_t firstMonday = 18631;  // 2021-01-04
  // Walks weeks x 7 consecutive day numbers and skips Saturdays and Sundays (weekdayIndex below
  // 0), so 30 weeks give 150 days, every one a rise.
  for (int d = 0; d < weeks * 7; ++d) {
    HistoryDay day = DayOfNumber(firstMonday + d);
    if (day.weekdayIndex < 0) continue;
    day.rise = true;
    day.changePercent = 0.5;
    days.insert(days.begin(), day);  // newest first, as the service sends them
  }
  return days;
}

FetchedHistory Fetched(FetchedKind kind) {
  FetchedHistory history;
  history.kind = kind;
  history.source = HistorySource::kDataScript;
  // Only a history carries days and only a failure carries failure text; every kind names the same
  // source, which the collector replaces with none when it stores a money fund.
  if (kind == FetchedKind::kHistory) history.days = RisingWeeks(30);
  if (kind == FetchedKind::kFailed) history.failure = "请求失败（历史净值）";
  return history;
}

class ScanCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp ends the test before its body runs, so no body runs without an open store
    // and spill.
    StoreOpen opened = OpenHistoryStore(folder_.File("store.sqlite"));
    ASSERT_TRUE(opened.store) << StoreErrorText(opened.error);
    store_ = std::move(opened.store);
    SpillOpen spill = ScanRowSpill::OpenIn(folder_.path());
    ASSERT_TRUE(spill.spill) << spill.error.detail;
    spill_ = std::move(spill.spill);
  }

  testing_support::ScratchDirectory folder_;
  std::unique_ptr<HistoryStore> store_;
  std::unique_ptr<ScanRowSpill> spill_;
};

// What each kind of fetched fund leaves: its row, whether the store keeps
// it (never a failure, so the next scan asks again) and the failed count.
TEST_F(ScanCollectorTest, SavesWhatArrivedWholeAndCountsFailuresWithoutSavingThem) {
  // No range and a minimum of 100: the 150 days of a fetched history pass it, so that row is
  // counted.
  ScanCollector collector(store_.get(), *spill_, {"", "", 100});
  const struct {
    const char* code;
    FetchedKind kind;
    ScanStatus status;
    bool stored;
  } cases[] = {
      {"000001", FetchedKind::kHistory, ScanStatus::kCounted, true},
      {"000002", FetchedKind::kMoneyFund, ScanStatus::kMoneyFund, true},
      {"000003", FetchedKind::kFailed, ScanStatus::kFailed, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(collector.TakeFetched({c.code, "基金", "类型"}, Fetched(c.kind), 1'800'000'000));
  }
  // A fund that is not listed is kept as a row but not counted as failed: only TakeFetched raises
  // the failed count.
  ASSERT_TRUE(collector.TakeNotListed("999999"));
  EXPECT_EQ(collector.kept(), 4U);
  EXPECT_EQ(collector.failed(), 1U);
  EXPECT_TRUE(collector.storeFailure().ok()) << collector.storeFailure().detail;

  std::vector<ScanRow> rows;
  const ScanSummary summary = collector.Finish(0.05, 4);
  ASSERT_TRUE(collector.RowsInOrder()([&](const ScanRow& row) { rows.push_back(row); }));
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(summary.counted, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.moneyFunds, 1);
  EXPECT_EQ(summary.notListed, 1);
  for (const auto& c : cases) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ScanRow& r) { return r.fund.code == c.code; });
    ASSERT_NE(row, rows.end()) << c.code;
    EXPECT_EQ(row->status, c.status) << c.code;
    const StoreLoad load = store_->Load(c.code);
    EXPECT_EQ(load.fund.has_value(), c.stored) << c.code;
  }
  // The money fund is kept without days and without a source, as the store
  // tells one apart from a history.
  const StoreLoad money = store_->Load("000002");
  ASSERT_TRUE(money.fund);
  EXPECT_TRUE(money.fund->days.empty());
  EXPECT_EQ(money.fund->source, HistorySource::kNone);
  EXPECT_EQ(money.fund->fetchedAt, 1'800'000'000);
}

TEST_F(ScanCollectorTest, AStoredFundCountsAsItWouldFetchedAndIsMarkedFromTheStore) {
  // The stored copy comes from the fetch just saved, so both rows must count the same days and
  // differ only in fromStore.
  ScanCollector collector(store_.get(), *spill_, {"2021-02-01", "2021-06-30", 50});
  ASSERT_TRUE(collector.TakeFetched({"000001", "a", "t"}, Fetched(FetchedKind::kHistory), 1));
  StoreLoad load = store_->Load("000001");
  ASSERT_TRUE(load.fund);
  ASSERT_TRUE(collector.TakeStored({"000001", "a", "t"}, std::move(*load.fund)));
  collector.Finish(0.05, 2);
  std::vector<ScanRow> rows;
  ASSERT_TRUE(collector.RowsInOrder()([&](const ScanRow& row) { rows.push_back(row); }));
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_NE(rows[0].fromStore, rows[1].fromStore);
  EXPECT_EQ(rows[0].tallies, rows[1].tallies);
  // The range holds 20 + 23 + 22 + 21 + 22 = 108 weekdays, all inside the thirty rising weeks, so
  // the filtered count must be 108.
  EXPECT_EQ(rows[0].countedDays, rows[1].countedDays);
  // Only the days in the range were counted: February to June 2021.
  EXPECT_EQ(rows[0].countedDays, 108);
}

TEST_F(ScanCollectorTest, WithoutAStoreItCountsAndKeepsNothing) {
  // With a null store TakeFetched skips the save but still counts and spills the row.
  ScanCollector collector(nullptr, *spill_, {"", "", 100});
  ASSERT_TRUE(collector.TakeFetched({"000001", "a", "t"}, Fetched(FetchedKind::kHistory), 1));
  EXPECT_EQ(collector.kept(), 1U);
  EXPECT_FALSE(store_->Load("000001").fund);
}

}  // namespace
}  // namespace dalvex
