#pragma once
// The one place a scan's results go. Each fetched history is saved to the
// store in its own transaction as soon as it arrives (so a scan killed at any
// moment keeps every fund it had), each fund's row goes to the spill file,
// and its key joins the ranking. Used from the scan's own thread only: the
// workers hand their histories over and write nothing themselves.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/fund_history_fetch.h"
#include "scan/fund_listing.h"
#include "scan/scan_result.h"
#include "scan/scan_row_spill.h"
#include "store/history_store.h"

namespace dalvex {

// How a history becomes a row: the days in the range (inclusive; empty
// bounds leave that side open) are counted, and fewer than `minimumDays`
// is too short to test.
struct RowRules {
  std::string from, to;
  std::int64_t minimumDays = 100;
};

class ScanCollector {
 public:
  // `store` may be null (a scan that keeps nothing).
  ScanCollector(HistoryStore* store, ScanRowSpill& spill, RowRules rules)
      : store_(store), spill_(spill), rules_(std::move(rules)) {}

  // Each Take keeps one fund's row and is false once the spill had no room
  // for it; what was kept before stays readable.
  // A code the fund list does not hold.
  bool TakeNotListed(const std::string& code);
  // A fund counted from its stored history.
  bool TakeStored(const FundListing& fund, StoredFund stored);
  // A fund fetched at `fetchedAt` (UTC seconds): saved to the store unless
  // it failed or the store has failed before, then counted.
  bool TakeFetched(const FundListing& fund, const FetchedHistory& history, std::int64_t fetchedAt);

  std::size_t kept() const { return ranking_.size(); }
  std::size_t failed() const { return failed_; }
  bool spillFull() const { return spillFull_; }
  // Why the store stopped keeping funds; ok while it keeps them.
  const StoreError& storeFailure() const { return storeFailure_; }

  // Ends the collecting: q-values, order and summary (ScanRanking::Finish).
  ScanSummary Finish(double fdr, std::int64_t asked) { return ranking_.Finish(fdr, asked); }
  const ScanRanking& ranking() const { return ranking_; }
  // The kept rows in the ranking's order, read back from the spill one at a
  // time, each with its q-value.
  EachScanRow RowsInOrder();

 private:
  bool Keep(const ScanRow& row);

  HistoryStore* const store_;
  ScanRowSpill& spill_;
  const RowRules rules_;
  ScanRanking ranking_;
  HistoryDays countedDays_;  // the days of the row being kept, reused
  std::size_t failed_ = 0;
  bool spillFull_ = false;
  StoreError storeFailure_;
};

}  // namespace dalvex
