#pragma once
// A fund's whole history as today's service gives it, for the query and the
// market scan alike: the fund's data script (the whole series in one
// answer), and its JSON history pages when the script cannot be used.

#include "query/data_script_history.h"
#include "query/query_progress.h"
#include "query/history_request.h"
#include "query/query_result.h"

namespace dalvex {

struct HistoryFetch {
  ScriptOutcome script = ScriptOutcome::kNotUsable;
  // Only after an unusable script: the JSON pages failed too, and
  // `failure` names the request that did.
  bool pagesFailed = false;
  FailedRequest failure;
};

// Puts the days in the request's range into `result` (as the two sources
// do: days, source, pages fetched, and the script's failure when it could
// not be used) and tells the view's progress.
HistoryFetch FetchHistory(const HistoryRequest& request, QueryProgress& progress,
                          QueryResult& result);

}  // namespace dalvex
