#include "scan/scan_plan.h"

#include <gtest/gtest.h>

#include "testing/beijing_calendar.h"

namespace dalvex {
namespace {

using testing_support::Beijing;
using testing_support::Day;

// The plan at a fixed moment: Sunday noon, when Friday 2026-12-11 is the
// newest day that can be known.
TEST(ScanPlan, FreshStoredFundsAreCountedFromTheStoreAndTheRestFetched) {
  FundListings chosen;
  for (const char* code : {"000001", "000002", "000003", "000004"}) chosen.Add(code, "n", "t");
  const std::int64_t sundayNoon = Beijing(2026, 12, 13, 12);
  const std::vector<StoredFundSummary> stored = {
      {"000001", Day(2026, 12, 11), Beijing(2026, 12, 11, 22), 10},  // holds Friday
      {"000003", Day(2026, 12, 10), Beijing(2026, 12, 11, 15), 10},  // Thursday, stale
      {"000004", Day(2026, 12, 10), Beijing(2026, 12, 12, 9), 10},   // nothing newer then
      {"000009", Day(2026, 12, 11), Beijing(2026, 12, 11, 22), 10},  // not chosen
  };
  const struct {
    FreshnessRule rule;
    std::vector<std::size_t> fromStore, toFetch;
  } cases[] = {
      {{}, {0, 3}, {1, 2}},
      {{true, std::nullopt}, {}, {0, 1, 2, 3}},
      // A week's age makes every stored fund fresh, newer days or not.
      {{false, 7.0}, {0, 2, 3}, {1}},
      {{false, 0.0}, {}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    const ScanPlan plan = PlanScan(chosen, stored, c.rule, sundayNoon);
    EXPECT_EQ(plan.fromStore, c.fromStore);
    EXPECT_EQ(plan.toFetch, c.toFetch);
  }
}

TEST(ScanPlan, FindsAStoredFundByItsCodeOnly) {
  const std::vector<StoredFundSummary> stored = {{"000001"}, {"110011"}, {"519005"}};
  EXPECT_EQ(FindStored(stored, "110011"), &stored[1]);
  EXPECT_EQ(FindStored(stored, "519005"), &stored[2]);
  for (const char* absent : {"", "000000", "11001", "1100110", "999999"}) {
    EXPECT_EQ(FindStored(stored, absent), nullptr) << absent;
  }
  EXPECT_EQ(FindStored({}, "000001"), nullptr);
}

}  // namespace
}  // namespace dalvex
