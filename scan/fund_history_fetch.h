#pragma once
// One fund's whole history for the market scan: its data script, and its
// JSON history pages when the script cannot be used, with nobody watching
// (no window, no status line). Safe to call from several threads at once:
// all state is the call's own, and the shared gate in the retry policy is
// thread-safe.

#include <cstdint>
#include <string>

#include "query/fund_service.h"
#include "query/history_day.h"
#include "query/polite_wait.h"
#include "query/query_result.h"

namespace dalvex {

enum class FetchedKind {
  kHistory,    // the whole history arrived (possibly without a day)
  kMoneyFund,  // the service says it is a money-market fund
  kFailed,     // no whole history: `failure` says why
};

struct FetchedHistory {
  FetchedKind kind = FetchedKind::kFailed;
  HistorySource source = HistorySource::kNone;
  HistoryDays days;     // newest first
  std::string failure;  // UTF-8
  std::int64_t throttledAnswers = 0;
  std::int64_t requests = 0;
};

// `code` as the list gives it (UTF-8 letters and digits).
FetchedHistory FetchWholeHistory(const FundService& service, const RetryPolicy& retry,
                                 const std::string& code);

}  // namespace dalvex
