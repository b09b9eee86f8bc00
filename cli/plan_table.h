#pragma once
// The purchase plan's part of the default output, under a fund's grid:
// what the plan assumed, per weekday what it invested, what that is worth
// at the range's last day, its return and average cost, the weekday's
// effect with its 95% interval, the verdict line, the tests of the mean
// changes, and why an early weekday gains in a rising fund anyway.

#include <ostream>

#include "cli/fund_report.h"

namespace dalvex {

// For a Planned() report.
void WritePlanTable(const FundReport& report, std::ostream& out);

}  // namespace dalvex
