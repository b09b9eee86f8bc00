#include "query/query_result.h"

namespace dalvex {

std::int64_t QueryResult::CountedDays() const {
  std::int64_t total = 0;
  for (const WeekdayTally& tally : tallies) total += std::int64_t{tally.rises} + tally.falls;
  return total;
}

}  // namespace dalvex
