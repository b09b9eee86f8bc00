#pragma once
// The terminal program's exit codes, and how one call with several fund
// codes ends: with the worst outcome of its funds.

#include "query/query_result.h"

namespace dalvex {

enum ExitCode : int {
  kExitOk = 0,             // every fund was queried and counted whole
  kExitFailure = 1,        // the output could not be written (a full disk), or an unexpected error
  kExitUsage = 2,          // bad arguments: usage printed, nothing fetched
  kExitRequestFailed = 3,  // a request failed, or the count is partial
  kExitNoData = 4,         // a code not in the fund list, no rows in the range, a money fund
};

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
