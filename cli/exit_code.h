#pragma once
// The terminal program's exit code for one fund's query, and how one call
// with several fund codes ends: with the worst outcome of its funds.

#include "present/program_exit.h"
#include "query/query_result.h"

namespace dalvex {

// The exit code one fund's query ends with. A query that counted its days
// still ends with kExitRequestFailed when the count is partial (pages failed,
// fewer rows than announced, a page count not believed) or the fund list
// failed.
ExitCode ExitCodeFor(const QueryResult& result);

// The worse of two fund outcomes: 0 < 4 < 3. A failed request is worse than
// "no data" because it leaves the question unanswered, where "no data" is the
// service's definite answer.
ExitCode WorseExitCode(ExitCode a, ExitCode b);

}  // namespace dalvex
