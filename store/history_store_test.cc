#include "store/history_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "store/day_packing.h"
#include "testing/plot_file_checks.h"
#include "testing/store_files.h"
#include "testing/stored_days.h"

namespace dalvex {
namespace {

using testing_support::DaysDifference;
using testing_support::ScratchDirectory;
using testing_support::SqliteAnswer;
using testing_support::TradingDays;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kUndated = HistoryDay::kUndated;

HistoryDay Day(std::int32_t dayNumber, std::int8_t weekday, bool rise, bool fall, double change) {
  HistoryDay day;
  day.dayNumber = dayNumber;
  day.weekdayIndex = weekday;
  day.rise = rise;
  day.fall = fall;
  day.changePercent = change;
  return day;
}

StoredFund Fund(std::string code, HistoryDays days,
                HistorySource source = HistorySource::kDataScript,
                std::int64_t fetchedAt = 1'700'000'000) {
  StoredFund fund;
  fund.code = std::move(code);
  fund.source = source;
  fund.fetchedAt = fetchedAt;
  fund.days = std::move(days);
  return fund;
}

std::unique_ptr<HistoryStore> OpenOrFail(const std::string& path,
                                         const StoreOptions& options = {}) {
  StoreOpen opened = OpenHistoryStore(path, options);
  EXPECT_TRUE(opened.error.ok()) << StoreErrorText(opened.error);
  return std::move(opened.store);
}

void ExpectSameFund(const StoreLoad& loaded, const StoredFund& expected) {
  ASSERT_TRUE(loaded.error.ok()) << StoreErrorText(loaded.error);
  ASSERT_TRUE(loaded.fund.has_value()) << expected.code << " is not stored";
  EXPECT_EQ(loaded.fund->code, expected.code);
  EXPECT_EQ(loaded.fund->source, expected.source);
  EXPECT_EQ(loaded.fund->fetchedAt, expected.fetchedAt);
  EXPECT_EQ(DaysDifference(loaded.fund->days, expected.days), "");
}

TEST(HistoryStore, MakesTheFileAndItsDirectoriesInWalMode) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("deeper/still/history.sqlite");
  {
    std::unique_ptr<HistoryStore> store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Path().string(), path);
    EXPECT_EQ(SqliteAnswer(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(SqliteAnswer(path, "PRAGMA application_id"), std::to_string(0x444C5658));
    EXPECT_EQ(SqliteAnswer(path, "PRAGMA user_version"), "1");
  }
  // The temporary file the store was built in is gone.
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"deeper"});
}

TEST(HistoryStore, GivesBackWhatWasSaved) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  const StoredFund funds[] = {
      Fund("000001",
           {
               Day(kUndated, 4, false, false, kNaN),  // undated, no change
               Day(18526, 3, true, false, 1.25),      // a Thursday
               Day(18529, -1, false, true, -0.5),     // a weekend day
               Day(18527, 4, true, true, kNaN),       // both marks, no change
               Day(18530, 0, false, true, -87.65),    // large negative changes
               Day(18531, 1, false, true, -12345.6789),
               Day(18532, 2, false, false, 0.0),
           },
           HistorySource::kTablePages, 1'600'000'000),
      Fund("110022", TradingDays(17000, 300, 1), HistorySource::kJsonHistory, 0),
      Fund("519999", {}, HistorySource::kNone, -5),
      Fund("161725", {Day(kUndated, 4, true, false, 3.0)}, HistorySource::kDataScript,
           std::numeric_limits<std::int64_t>::max()),
  };
  {
    std::unique_ptr<HistoryStore> store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    for (const StoredFund& fund : funds) {
      const StoreError saved = store->Save(fund);
      EXPECT_TRUE(saved.ok()) << StoreErrorText(saved);
    }
    for (const StoredFund& fund : funds) {
      SCOPED_TRACE(fund.code);
      ExpectSameFund(store->Load(fund.code), fund);
    }
  }
  // And after the file is closed and opened again.
  std::unique_ptr<HistoryStore> store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  for (const StoredFund& fund : funds) {
    SCOPED_TRACE(fund.code);
    ExpectSameFund(store->Load(fund.code), fund);
  }
  const StoreLoad missing = store->Load("000002");
  EXPECT_TRUE(missing.error.ok());
  EXPECT_FALSE(missing.fund.has_value());
}

TEST(HistoryStore, ListsSummariesByCode) {
  ScratchDirectory scratch;
  std::unique_ptr<HistoryStore> store = OpenOrFail(scratch.File("history.sqlite"));
  ASSERT_NE(store, nullptr);
  const HistoryDays traded = TradingDays(19000, 20, 2);
  ASSERT_TRUE(store->Save(Fund("200002", traded, HistorySource::kTablePages, 42)).ok());
  ASSERT_TRUE(store
                  ->Save(Fund("100001",
                              {Day(kUndated, 4, true, false, 1), Day(kUndated, 4, false, true, -1)},
                              HistorySource::kJsonHistory, 7))
                  .ok());
  ASSERT_TRUE(store
                  ->Save(Fund("150000", {Day(30, 0, true, false, 1), Day(20, 0, true, false, 1)},
                              HistorySource::kJsonHistory, 9))
                  .ok());
  const StoreList list = store->List();
  ASSERT_TRUE(list.error.ok()) << StoreErrorText(list.error);
  ASSERT_EQ(list.funds.size(), 3u);
  EXPECT_EQ(list.funds[0].code, "100001");
  EXPECT_EQ(list.funds[0].newestDay, kUndated);
  EXPECT_EQ(list.funds[0].fetchedAt, 7);
  EXPECT_EQ(list.funds[0].dayCount, 2);
  EXPECT_EQ(list.funds[1].code, "150000");
  EXPECT_EQ(list.funds[1].newestDay, 30);  // the latest, not the last
  EXPECT_EQ(list.funds[1].dayCount, 2);
  EXPECT_EQ(list.funds[2].code, "200002");
  EXPECT_EQ(list.funds[2].newestDay, traded.back().dayNumber);
  EXPECT_EQ(list.funds[2].fetchedAt, 42);
  EXPECT_EQ(list.funds[2].dayCount, 20);
}

TEST(HistoryStore, ASaveReplacesTheFundsEarlierRecord) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  std::unique_ptr<HistoryStore> store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  const StoredFund other = Fund("000002", TradingDays(18000, 50, 9));
  ASSERT_TRUE(store->Save(other).ok());
  ASSERT_TRUE(
      store->Save(Fund("000001", TradingDays(18000, 400, 3), HistorySource::kTablePages, 1)).ok());
  const StoredFund newer = Fund("000001", TradingDays(19000, 12, 4), HistorySource::kDataScript, 2);
  ASSERT_TRUE(store->Save(newer).ok());

  ExpectSameFund(store->Load("000001"), newer);
  ExpectSameFund(store->Load("000002"), other);
  const StoreList list = store->List();
  ASSERT_EQ(list.funds.size(), 2u);
  EXPECT_EQ(list.funds[0].dayCount, 12);
  EXPECT_EQ(list.funds[0].fetchedAt, 2);
  EXPECT_EQ(SqliteAnswer(path, "SELECT count(*) FROM funds"), "2");
}

TEST(HistoryStore, RemovesAFund) {
  ScratchDirectory scratch;
  std::unique_ptr<HistoryStore> store = OpenOrFail(scratch.File("history.sqlite"));
  ASSERT_NE(store, nullptr);
  const StoredFund kept = Fund("000002", TradingDays(18000, 5, 1));
  ASSERT_TRUE(store->Save(Fund("000001", TradingDays(18000, 5, 2))).ok());
  ASSERT_TRUE(store->Save(kept).ok());
  EXPECT_TRUE(store->Remove("000001").ok());
  EXPECT_TRUE(store->Remove("000001").ok());  // not stored: no error
  EXPECT_FALSE(store->Load("000001").fund.has_value());
  ExpectSameFund(store->Load("000002"), kept);
  EXPECT_EQ(store->List().funds.size(), 1u);
}

TEST(HistoryStore, RefusesAnEmptyCode) {
  ScratchDirectory scratch;
  std::unique_ptr<HistoryStore> store = OpenOrFail(scratch.File("history.sqlite"));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Save(Fund("", TradingDays(18000, 5, 2))).kind, StoreErrorKind::kInvalidInput);
  EXPECT_EQ(store->Save(Fund(std::string(1000, '1'), {})).kind, StoreErrorKind::kInvalidInput);
  EXPECT_TRUE(store->List().funds.empty());
}

// Two stores on one file, as two processes would have: what one saves the
// other reads.
TEST(HistoryStore, TwoConnectionsSeeEachOthersSaves) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  std::unique_ptr<HistoryStore> first = OpenOrFail(path);
  std::unique_ptr<HistoryStore> second = OpenOrFail(path);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const StoredFund fund = Fund("000001", TradingDays(18000, 30, 5));
  ASSERT_TRUE(first->Save(fund).ok());
  ExpectSameFund(second->Load("000001"), fund);
  ASSERT_TRUE(second->Remove("000001").ok());
  EXPECT_FALSE(first->Load("000001").fund.has_value());
}

struct Tampering {
  const char* name;
  const char* sql;
};

// A row changed behind the store's back is refused on Load, never read
// past its bytes.
TEST(HistoryStore, RefusesARowThatDoesNotDecode) {
  const Tampering cases[] = {
      {"blob cut short", "UPDATE funds SET days = substr(days, 1, length(days) - 1)"},
      {"day count too high", "UPDATE funds SET day_count = day_count + 1"},
      {"day count too low", "UPDATE funds SET day_count = day_count - 1"},
      {"day count absurd", "UPDATE funds SET day_count = 9223372036854775807"},
      {"unknown source", "UPDATE funds SET source = 9"},
      {"newest day wrong", "UPDATE funds SET newest_day = newest_day + 1"},
      {"newest day missing", "UPDATE funds SET newest_day = NULL"},
      {"days as text", "UPDATE funds SET days = 'abc'"},
      {"days empty", "UPDATE funds SET days = x''"},
      {"unknown format", "UPDATE funds SET days = x'02' || substr(days, 2)"},
  };
  for (const Tampering& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string path = scratch.File("history.sqlite");
    std::unique_ptr<HistoryStore> store = OpenOrFail(path);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->Save(Fund("000001", TradingDays(18000, 10, 6))).ok());
    ASSERT_EQ(SqliteAnswer(path, c.sql), "");
    const StoreLoad loaded = store->Load("000001");
    EXPECT_EQ(loaded.error.kind, StoreErrorKind::kBadRecord) << StoreErrorText(loaded.error);
    EXPECT_FALSE(loaded.fund.has_value());
  }
}

TEST(HistoryStore, AFullDiskKeepsWhatWasStored) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  std::vector<StoredFund> saved;
  StoreError full;
  {
    // 24 pages of 4096 bytes: the schema's four and room for a few dozen
    // funds of 250 days.
    StoreOptions capped;
    capped.maxPageCount = 24;
    std::unique_ptr<HistoryStore> store = OpenOrFail(path, capped);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 1000; ++i) {
      StoredFund fund = Fund(std::to_string(100000 + i), TradingDays(18000 + i, 250, i));
      full = store->Save(fund);
      if (!full.ok()) break;
      saved.push_back(std::move(fund));
    }
    ASSERT_EQ(full.kind, StoreErrorKind::kDiskFull) << StoreErrorText(full);
    ASSERT_GT(saved.size(), 10u);

    // A longer history for a stored fund does not fit either; the fund
    // keeps its earlier record.
    const StoreError grown = store->Save(Fund(saved[0].code, TradingDays(18000, 20'000, 99)));
    EXPECT_EQ(grown.kind, StoreErrorKind::kDiskFull) << StoreErrorText(grown);

    for (const StoredFund& fund : saved) {
      SCOPED_TRACE(fund.code);
      ExpectSameFund(store->Load(fund.code), fund);
    }
    EXPECT_FALSE(store->Load(std::to_string(100000 + saved.size())).fund.has_value());
    EXPECT_EQ(store->List().funds.size(), saved.size());
  }
  EXPECT_EQ(SqliteAnswer(path, "PRAGMA integrity_check"), "ok");
  // Without the cap the store takes more again.
  std::unique_ptr<HistoryStore> store = OpenOrFail(path);
  ASSERT_NE(store, nullptr);
  const StoredFund more = Fund("999999", TradingDays(18000, 2000, 5));
  EXPECT_TRUE(store->Save(more).ok());
  ExpectSameFund(store->Load("999999"), more);
  ExpectSameFund(store->Load(saved.back().code), saved.back());
}

}  // namespace
}  // namespace dalvex
