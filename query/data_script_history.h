#pragma once
// The history from the fund's data script: one request, the whole series.
// The query asks for it once the table page is retired; when it cannot be
// used, the JSON history pages are asked instead.

#include "query/query_progress.h"
#include "query/history_request.h"
#include "query/query_result.h"

namespace dalvex {

enum class ScriptOutcome {
  kCounted,    // the series arrived; its days in the range are in the result
  kMoneyFund,  // the fund is a money-market fund: nothing rises or falls
  kNotUsable,  // not HTTP 200, no series, unreadable, or throttled to the end
};

// Fetches "/pingzhongdata/<code>.js" with the Referer a browser sends from
// the fund's page, asking again after a pause while the service throttles
// (an empty script) and once more after a failed transfer. On kCounted the
// days inside the chosen range (inclusive, by date; every day for
// "成立以来") are in `result` (days newest first, source, pagesFetched); on
// kNotUsable `result.scriptFailure` says why.
ScriptOutcome CollectDataScriptHistory(const HistoryRequest& request, QueryProgress& progress,
                                       QueryResult& result);

// The days of `days` from `startDate` to `endDate` inclusive, compared by
// date. A bound that is no date leaves that side open.
HistoryDays DaysInRange(HistoryDays days, const Text& startDate, const Text& endDate);

}  // namespace dalvex
