#pragma once
// One whole query: read the inputs through the view, fetch the fund's name
// from the fund list script, fetch its history, count the days and tell the
// view what happened in its own terms (the name, the weekdays' counts, the
// status line). The history comes from the service's table pages while they
// answer with a page count; once they do not, from the fund's data script,
// with its JSON history pages when the script cannot be used.

#include "query/fund_service.h"
#include "query/fund_view.h"
#include "query/query_result.h"
#include "query/query_session.h"
#include "text/text_types.h"

namespace dalvex {

// Runs a query writing only to `view`, and returns what it found. All working
// state lives in this call (the session only learns that the table page is
// retired, and keeps the fund list when asked), so a nested call made from a
// pumped event does not disturb it. Never throws.
QueryResult QueryFund(FundView& view, QuerySession& session);

// A query of its own against every path served from `serviceBase` (scheme
// and host, no trailing slash), with a session that lives for this call.
QueryResult QueryFund(FundView& view, const Text& serviceBase);

}  // namespace dalvex
