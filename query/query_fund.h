#pragma once
// One whole query: read the window's inputs, fetch the fund's name from the
// fund list script, fetch every page of its history, count the days and
// write the sixteen labels and the status line. The history comes from the
// service's table pages while they answer with a page count, and from its
// JSON history service once they do not.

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
