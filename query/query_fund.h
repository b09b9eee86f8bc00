#pragma once
// One whole query: fetch the fund's name from the fund list script, fetch
// its history, count the days, and return what was found. The history comes
// from the service's table pages while they answer with a page count; once
// they do not, from the fund's data script, with its JSON history pages when
// the script cannot be used.
//
// The query's inputs are a value (FundQuery), its progress is data
// (query_progress.h) and its result the one channel back (QueryResult):
// each front end presents them as it will (the windows through
// present/form_query.h).

#include <functional>

#include "query/fund_service.h"
#include "query/query_progress.h"
#include "query/query_result.h"
#include "query/query_session.h"
#include "text/text_types.h"

namespace dalvex {

// What to ask for. The range is read through a call made once the fund list
// has arrived, so that the window reads its "成立以来" box and its dates at
// that moment, as it always has; without the call the range is the whole
// history.
struct QueryRange {
  bool sinceInception = true;  // the whole history; else from `start` to `end` as typed
  Text start, end;             // code page 936, as typed (checked by the query)
};
struct FundQuery {
  Text code;  // code page 936, as typed
  std::function<QueryRange()> range;
};

// Runs a query, telling `progress` (when given) each step, and returns what
// it found. All working state lives in this call (the session only learns
// that the table page is retired, and keeps the fund list when asked), so a
// nested call made from a pumped event does not disturb it. Never throws.
QueryResult QueryFund(const FundQuery& query, QuerySession& session, QueryProgress* progress);

// What a query that failed for a reason of its own returns: the request
// "查询" failed with "意外错误". Front ends that add steps of their own
// around a query return it when those throw.
QueryResult UnexpectedQueryFailure(const Text& code);

}  // namespace dalvex
