#pragma once
// The status line's texts (code page 936), one function per thing a query can
// tell the user. The window shows them; the terminal prints them.

#include <chrono>
#include <cstdint>

#include "query/query_progress.h"
#include "query/query_result.h"
#include "text/text_types.h"

namespace dalvex {

// The status line while a query is at `step`: the texts below; empty for
// kFundNamed, which shows the name instead.
Text StepStatusText(const QueryStep& step);

// While the fund list downloads.
Text FundListStatus();
// Before history page `page` of `pageCount` (0: not known yet) from `source`.
Text PageStatus(HistorySource source, std::int64_t page, std::int64_t pageCount);
// While the fund's data script downloads.
Text ScriptStatus();
// Before the query waits `pause` to ask again, the `tryNumber`-th time,
// after the service refused to answer (throttled).
Text ThrottledWaitStatus(std::chrono::milliseconds pause, std::size_t tryNumber);
// How the query ended: one line, its main clause first (done with the day
// count and source; unknown code; no rows; request failed with its status),
// then what the user should also know (pages that failed, a page count that
// was not believed, a fund list that failed).
Text FinalStatus(const QueryResult& result);

}  // namespace dalvex
