/*
 * Tests the spill. It must give rows back bit for bit in any order of reads and refuse offsets
 * that hold no record. It must report a folder where no file can be made, and when writes fail for
 * lack of room it must keep earlier rows readable and take rows again once there is room.
 */
#include "scan/scan_row_spill.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testing/plot_file_checks.h"

namespace dalvex {
namespace {

// Bit for bit, so that NaN equals NaN: the spill must give back exactly
// what it was given.
template <typename T>
bool SameBits(const T& a, const T& b) {
  // memcmp compares padding bytes too. That holds here because the spill copies each struct's
  // bytes whole, padding included.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Compares each field the tests set. Floating fields and the statistics struct are compared by
// their bytes, so that NaN matches NaN.
void ExpectSameRow(const ScanRow& expected, const ScanRow& actual) {
  EXPECT_EQ(actual.fund.code, expected.fund.code);
  EXPECT_EQ(actual.fund.name, expected.fund.name);
  EXPECT_EQ(actual.fund.type, expected.fund.type);
  EXPECT_EQ(actual.status, expected.status);
  EXPECT_EQ(actual.failure, expected.failure);
  EXPECT_EQ(actual.fromStore, expected.fromStore);
  EXPECT_EQ(actual.tallies, expected.tallies);
  EXPECT_TRUE(SameBits(actual.statistics, expected.statistics)) << expected.fund.code;
  EXPECT_EQ(actual.countedDays, expected.countedDays);
  EXPECT_TRUE(SameBits(actual.pValue, expected.pValue));
  EXPECT_TRUE(SameBits(actual.qValue, expected.qValue));
  EXPECT_EQ(actual.bestWeekday, expected.bestWeekday);
  EXPECT_EQ(actual.worstWeekday, expected.worstWeekday);
}

// One row for each kind of content. A counted row has tallies and some statistics. A failed row
// has a failure text with quotes, a CR LF and multibyte UTF-8. A too-short copy has a NaN p-value
// and the store flag set. A money fund has a 5000-byte name, well under the 1 MiB record limit.
std::vector<ScanRow> SampleRows() {
  std::vector<ScanRow> rows;
  ScanRow counted;
  counted.fund = {"110020", "易方达沪深300ETF联接A", "指数型-股票"};
  counted.status = ScanStatus::kCounted;
  counted.tallies = {{{60, 40}, {55, 45}, {50, 50}, {45, 55}, {40, 60}}};
  counted.statistics.weekdays[0].riseShare = 0.6;
  counted.statistics.weekdays[2].medianChangePercent = -0.125;
  counted.statistics.independence.possible = true;
  counted.statistics.independence.pValue = 0.0421;
  counted.countedDays = 500;
  counted.pValue = 0.0421;
  counted.bestWeekday = 1;
  counted.worstWeekday = 5;
  rows.push_back(counted);

  ScanRow failed;
  failed.fund = {"000009", "", ""};
  failed.status = ScanStatus::kFailed;
  failed.failure = "HTTP 503 \"Service Unavailable\"\r\n第二行";
  rows.push_back(failed);

  ScanRow stored = counted;
  stored.fund = {"1", "名", "混合型"};
  stored.status = ScanStatus::kTooShort;
  stored.fromStore = true;
  stored.pValue = WeekdayStatistics::kNaN;
  rows.push_back(stored);

  ScanRow longText;
  // Its name is far longer than the earlier rows, so the reused buffer has to grow between
  // appends.
  longText.fund = {"ABC123", std::string(5000, 'x'), "货币型"};
  longText.status = ScanStatus::kMoneyFund;
  rows.push_back(longText);
  return rows;
}

TEST(ScanRowSpill, GivesBackEveryRowAsItWasInAnyOrder) {
  const SpillOpen opened = ScanRowSpill::Open();
  ASSERT_NE(opened.spill, nullptr) << opened.error.detail;
  ScanRowSpill* const spill = opened.spill.get();
  const std::vector<ScanRow> rows = SampleRows();
  std::vector<std::uint64_t> records;
  for (const ScanRow& row : rows) {
    const auto record = spill->Append(row);
    ASSERT_TRUE(record.has_value());
    records.push_back(*record);
  }
  // Reading back newest first means each Read must seek to its own record and cannot just follow
  // on from the previous one.
  for (std::size_t i = rows.size(); i-- > 0;) {
    const auto row = spill->Read(records[i]);
    ASSERT_TRUE(row.has_value()) << i;
    ExpectSameRow(rows[i], *row);
  }
  // Writing after reading goes to the end, not over what was read.
  const auto more = spill->Append(rows[0]);
  ASSERT_TRUE(more.has_value());
  // The earlier record is still whole after the new append.
  ASSERT_TRUE(spill->Read(records[1]).has_value());
  ExpectSameRow(rows[1], *spill->Read(records[1]));
  ExpectSameRow(rows[0], *spill->Read(*more));
}

TEST(ScanRowSpill, APlaceThatHoldsNoRecordGivesNothing) {
  const SpillOpen opened = ScanRowSpill::Open();
  ASSERT_NE(opened.spill, nullptr) << opened.error.detail;
  ScanRowSpill* const spill = opened.spill.get();
  EXPECT_FALSE(spill->Read(0).has_value());  // nothing written yet
  const auto record = spill->Append(SampleRows()[0]);
  ASSERT_TRUE(record.has_value());
  // Offsets past end_ are refused before any seek, up to the largest offset there is.
  EXPECT_FALSE(spill->Read(*record + 1'000'000).has_value());
  EXPECT_FALSE(spill->Read(~std::uint64_t{0}).has_value());
}

TEST(ScanRowSpill, AFolderThatCannotHoldItIsToldNotCrashedOn) {
  // Both ways of making the file fail under a folder that does not exist, so no spill is made and
  // the error detail names the folder.
  const SpillOpen opened = ScanRowSpill::OpenIn("/nonexistent/dalvex-folder");
  EXPECT_EQ(opened.spill, nullptr);
  EXPECT_EQ(opened.error.kind, FileErrorKind::kCannotCreate);
  EXPECT_NE(opened.error.detail.find("/nonexistent/dalvex-folder"), std::string::npos)
      << opened.error.detail;
}

// A file that cannot grow (the process's file size limit stands in for a
// full disk): the row that does not fit is refused, and every row kept
// before it still reads back.
TEST(ScanRowSpill, WhenTheDiskIsFullTheRowsKeptBeforeStayReadable) {
  testing_support::ScratchDirectory scratch;
  const SpillOpen opened = ScanRowSpill::OpenIn(scratch.path());
  ASSERT_NE(opened.spill, nullptr) << opened.error.detail;
  ScanRowSpill* const spill = opened.spill.get();
  const ScanRow row = SampleRows()[0];

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // Only the soft limit drops, to 4096 bytes, which is room for a few rows of about 600 bytes. The
  // hard limit stays, so the soft limit can be raised again afterwards.
  small.rlim_cur = 4096;
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails instead and Append returns nothing.
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<std::uint64_t> kept;
  bool refused = false;
  // There are at most 100 tries, and the loop stops at the first refusal.
  for (int i = 0; i < 100 && !refused; ++i) {
    const auto record = spill->Append(row);
    if (record) {
      kept.push_back(*record);
    } else {
      refused = true;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_TRUE(refused);
  ASSERT_FALSE(kept.empty());
  for (const std::uint64_t record : kept) {
    const auto back = spill->Read(record);
    ASSERT_TRUE(back.has_value());
    ExpectSameRow(row, *back);
  }
  // With room again, rows are kept again.
  const auto after = spill->Append(row);
  // end_ did not move on the refused row, so this row is written over its half-written bytes.
  ASSERT_TRUE(after.has_value());
  ExpectSameRow(row, *spill->Read(*after));
}

}  // namespace
}  // namespace dalvex
