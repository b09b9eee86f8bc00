#pragma once
// What the history sources (the table pages, the data script, the JSON
// history pages) are asked for, and the limits they keep to.

#include <cstdint>

#include "query/fund_service.h"
#include "query/polite_wait.h"
#include "query/query_result.h"
#include "text/text_types.h"

namespace dalvex {

// No real history comes near this many pages (5,000 pages of 20 rows is
// 100,000 trading days, four centuries); a page count beyond it is not
// believed and the loop stops there.
inline constexpr std::int64_t kMostPagesBelieved = 5000;
// Pages in a row that bring no row (failed after their retry, or empty) end
// the loop; a single failed page does not.
inline constexpr int kFruitlessPagesInARow = 5;

struct HistoryRequest {
  const FundService& service;
  Text code;       // as typed
  bool bounded;    // false: "成立以来", no dates are sent
  Text startDate;  // as typed, when bounded
  Text endDate;
  const RetryPolicy& retry;  // how throttled and failed requests are asked again
};

}  // namespace dalvex
