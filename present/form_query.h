#pragma once
// A query run from a form: the inputs read from the form's boxes, every
// step shown in the form's terms, the counts and the final status line
// written at the end. Both windows and the tests' recording view query
// through it.

#include "present/fund_view.h"
#include "query/query_result.h"
#include "query/query_session.h"
#include "text/text_types.h"

namespace dalvex {

// The results are cleared, the code read from `view`, the range read once
// the fund list has arrived ("成立以来", then the dates only when it is not
// ticked), the status line, page progress and fund name shown as they come,
// and at the end the weekdays' counts, the purchase plan's verdict (the
// weekly plan with the fund's own fee) and the final status line. Never
// throws.
QueryResult QueryFund(FundView& view, QuerySession& session);

// A query of its own against every path served from `serviceBase` (scheme
// and host, no trailing slash), with a session that lives for this call.
QueryResult QueryFund(FundView& view, const Text& serviceBase);

}  // namespace dalvex
