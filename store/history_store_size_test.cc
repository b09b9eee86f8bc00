// What the store costs on disk: ten thousand funds of 250 trading days
// take at most 12 bytes a day, the file's size over the days it holds once
// the WAL is folded in.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "store/history_store.h"
#include "testing/plot_file_checks.h"
#include "testing/stored_days.h"

namespace dalvex {
namespace {

using testing_support::ScratchDirectory;
using testing_support::TradingDays;

TEST(HistoryStoreSize, TenThousandFundsTakeAtMostTwelveBytesADay) {
  constexpr int kFunds = 10'000;
  constexpr int kDays = 250;
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  {
    StoreOpen opened = OpenHistoryStore(path);
    ASSERT_TRUE(opened.error.ok()) << StoreErrorText(opened.error);
    for (int i = 0; i < kFunds; ++i) {
      StoredFund fund;
      fund.code = std::to_string(100000 + i);
      fund.source = HistorySource::kDataScript;
      fund.fetchedAt = 1'700'000'000 + i;
      fund.days = TradingDays(19000 + i % 300, kDays, static_cast<std::uint64_t>(i));
      const StoreError saved = opened.store->Save(fund);
      ASSERT_TRUE(saved.ok()) << StoreErrorText(saved);
    }
    ASSERT_EQ(opened.store->List().funds.size(), static_cast<std::size_t>(kFunds));
  }
  // Closing the last connection checkpointed the WAL and removed it.
  ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
  const double bytes = static_cast<double>(std::filesystem::file_size(path));
  const double perDay = bytes / (static_cast<double>(kFunds) * kDays);
  std::cout << "history store: " << bytes << " bytes for " << kFunds * kDays << " days, " << perDay
            << " bytes a day\n";
  EXPECT_LE(perDay, 12.0);
}

}  // namespace
}  // namespace dalvex
