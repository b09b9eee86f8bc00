#pragma once
// Which of the chosen funds a scan counts from the store and which it asks
// the service for. A stored fund is counted from the store when it is fresh
// by the freshness rule (store_freshness.h) at the moment `now`, which the
// caller passes in so that the rule can be tested at any hour.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "scan/fund_listing.h"
#include "store/history_store.h"

namespace dalvex {

struct FreshnessRule {
  bool refresh = false;              // ask for every fund, fresh or not
  std::optional<double> maxAgeDays;  // the user's maximum age instead of the evening rule
};

struct ScanPlan {
  std::vector<std::size_t> fromStore;  // places in the chosen list, in its order
  std::vector<std::size_t> toFetch;    // places in the chosen list, in its order
};

// `stored` is the store's list, ordered by code.
ScanPlan PlanScan(const FundListings& chosen, const std::vector<StoredFundSummary>& stored,
                  const FreshnessRule& rule, std::int64_t nowUtcSeconds);

// The stored fund under `code` in a list ordered by code, or nullptr.
const StoredFundSummary* FindStored(const std::vector<StoredFundSummary>& stored,
                                    std::string_view code);

}  // namespace dalvex
