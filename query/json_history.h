#pragma once
// The history as the service's JSON history service gives it, page after
// page, with the Referer the service asks for.

#include "query/query_progress.h"
#include "query/history_request.h"
#include "query/query_result.h"

namespace dalvex {

// Fetches pages 1, 2, ... strictly one after another until TotalCount rows
// have arrived, a page brings no new row, or the page count that TotalCount
// implies (at the row count of page 1) is reached; never more than
// kMostPagesBelieved pages. A page that fails, arrives cut or cannot be read
// is asked for once more after a short pause; a page the service refuses
// (throttled) is asked for again after each of the session's growing pauses. Puts the days into `result` (days, source,
// announcedPages, rowsAnnounced, pagesFetched, failedPages,
// pageCountDisbelieved, throttledAnswers, moneyFund). When
// page 1 fails, or its answer is no history page, `failure` names it and
// false comes back.
bool CollectJsonHistory(const HistoryRequest& request, QueryProgress& progress, QueryResult& result,
                        FailedRequest& failure);

}  // namespace dalvex
