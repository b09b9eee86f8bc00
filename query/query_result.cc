/*
 * Sums the weekday tallies into a day count and grades a result's completeness from its failure
 * fields.
 */
#include "query/query_result.h"

namespace dalvex {

std::int64_t QueryResult::CountedDays() const {
  std::int64_t total = 0;
  for (const WeekdayTally& tally : tallies) total += std::int64_t{tally.rises} + tally.falls;
  return total;
}

Completeness QueryResult::Completeness() const {
  if (outcome == QueryOutcome::kRequestFailed) return Completeness::kFailed;
  // The table pages' -1 never exceeds the day count.
  const bool rowsMissing = rowsAnnounced > static_cast<std::int64_t>(days.size());
  if (!failedPages.empty() || pageCountDisbelieved || rowsMissing) return Completeness::kPartial;
  return Completeness::kComplete;
}

}  // namespace dalvex
