#pragma once
// The purchase plan of one fund as JSON (null when it was not run): the
// plan's rules, per weekday its figures and effect with the interval, the
// bootstrap's settings, the tests and the verdict.

#include <nlohmann/json.hpp>

#include "cli/fund_report.h"

namespace dalvex {

nlohmann::ordered_json PlanJson(const FundReport& report);

}  // namespace dalvex
