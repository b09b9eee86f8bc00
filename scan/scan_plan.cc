/*
 * Splits the chosen funds into places counted from the store and places fetched anew: refresh
 * fetches every fund, a fund missing from the store is fetched, and StoredIsFresh decides the
 * rest.
 */
#include "scan/scan_plan.h"

#include <algorithm>

#include "scan/store_freshness.h"

namespace dalvex {

const StoredFundSummary* FindStored(const std::vector<StoredFundSummary>& stored,
                                    std::string_view code) {
  // The binary search needs `stored` ordered by code; the exact-match check rejects the neighbour
  // lower_bound lands on, such as a longer code for a prefix.
  const auto found = std::lower_bound(
      stored.begin(), stored.end(), code,
      [](const StoredFundSummary& fund, std::string_view c) { return fund.code < c; });
  return found != stored.end() && found->code == code ? &*found : nullptr;
}

ScanPlan PlanScan(const FundListings& chosen, const std::vector<StoredFundSummary>& stored,
                  const FreshnessRule& rule, std::int64_t nowUtcSeconds) {
  ScanPlan plan;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const StoredFundSummary* const found = FindStored(stored, chosen.Code(i));
    const bool fresh =
        !rule.refresh && found != nullptr &&
        StoredIsFresh(found->newestDay, found->fetchedAt, nowUtcSeconds, rule.maxAgeDays);
    (fresh ? plan.fromStore : plan.toFetch).push_back(i);
  }
  return plan;
}

}  // namespace dalvex
