#pragma once
// JSON: one document for the whole call, every fund in it whatever its
// outcome, with stable snake_case field names, numbers as numbers and a
// figure that does not exist as null; fields in a fixed, readable order.
// Written with nlohmann-json.

#include <ostream>
#include <vector>

#include "cli/exit_code.h"
#include "cli/fund_report.h"

namespace dalvex {

void WriteJson(const std::vector<FundReport>& reports, ExitCode exitCode, std::ostream& out);

}  // namespace dalvex
