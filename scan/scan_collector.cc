#include "scan/scan_collector.h"

#include <optional>
#include <utility>

namespace dalvex {

namespace {

ScanRow RowWithStatus(const FundListing& fund, ScanStatus status) {
  ScanRow row;
  row.fund = fund;
  row.status = status;
  return row;
}

// The row of a fund from its history; `countedDays` receives the days it
// counted.
ScanRow RowOf(const FundListing& fund, const FetchedHistory& history, const RowRules& rules,
              HistoryDays& countedDays) {
  countedDays.clear();
  switch (history.kind) {
    case FetchedKind::kHistory:
      return RowFromHistory(fund, history.days, rules.from, rules.to, rules.minimumDays,
                            &countedDays);
    case FetchedKind::kMoneyFund:
      return RowWithStatus(fund, ScanStatus::kMoneyFund);
    case FetchedKind::kFailed:
      break;
  }
  ScanRow row = RowWithStatus(fund, ScanStatus::kFailed);
  row.failure = history.failure;
  return row;
}

// The store as the scan uses it: a money-market fund is kept as a fund
// without days whose source is none (the service has no net-value series
// for it); any other history keeps its source.
StoredFund ToStored(const std::string& code, const FetchedHistory& history, std::int64_t now) {
  StoredFund stored;
  stored.code = code;
  stored.fetchedAt = now;
  stored.source = history.kind == FetchedKind::kMoneyFund ? HistorySource::kNone : history.source;
  if (history.kind == FetchedKind::kHistory) stored.days = history.days;
  return stored;
}

FetchedHistory FromStored(StoredFund stored) {
  FetchedHistory history;
  history.source = stored.source;
  if (stored.source == HistorySource::kNone && stored.days.empty()) {
    history.kind = FetchedKind::kMoneyFund;
  } else {
    history.kind = FetchedKind::kHistory;
    history.days = std::move(stored.days);
  }
  return history;
}

}  // namespace

bool ScanCollector::Keep(const ScanRow& row) {
  if (spillFull_) return false;
  const std::optional<std::uint64_t> record = spill_.Append(row);
  if (!record) {
    spillFull_ = true;
    return false;
  }
  ranking_.Add(row, *record, countedDays_);
  return true;
}

bool ScanCollector::TakeNotListed(const std::string& code) {
  countedDays_.clear();
  FundListing fund;
  fund.code = code;
  return Keep(RowWithStatus(fund, ScanStatus::kNotListed));
}

bool ScanCollector::TakeStored(const FundListing& fund, StoredFund stored) {
  ScanRow row = RowOf(fund, FromStored(std::move(stored)), rules_, countedDays_);
  row.fromStore = true;
  return Keep(row);
}

bool ScanCollector::TakeFetched(const FundListing& fund, const FetchedHistory& history,
                                std::int64_t fetchedAt) {
  if (store_ != nullptr && history.kind != FetchedKind::kFailed && storeFailure_.ok()) {
    // The counting goes on; what was stored before the failure stays.
    storeFailure_ = store_->Save(ToStored(fund.code, history, fetchedAt));
  }
  const ScanRow row = RowOf(fund, history, rules_, countedDays_);
  if (row.status == ScanStatus::kFailed) ++failed_;
  return Keep(row);
}

EachScanRow ScanCollector::RowsInOrder() {
  return [this](const ScanRowVisitor& visit) {
    for (const ScanKey& key : ranking_.keys()) {
      std::optional<ScanRow> row = spill_.Read(key.record);
      if (!row) return false;
      row->qValue = key.qValue;
      row->plan.qValue = key.planQValue;
      row->plan.qValueBy = key.planQValueBy;
      visit(*row);
    }
    return true;
  };
}

}  // namespace dalvex
