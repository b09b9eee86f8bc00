#pragma once
// The default output: for each counted fund the window's grid (the
// weekdays across, "涨：", "跌：", "天数：" down, with the window's own
// label texts), the statistics beyond it, the verdict and the status line,
// under the fund's code, name and range. Columns are aligned by display
// width, so Chinese text lines up in a terminal.

#include <ostream>
#include <vector>

#include "cli/fund_report.h"

namespace dalvex {

void WriteTable(const std::vector<FundReport>& reports, std::ostream& out);

// "成立以来", "2020-01-01 至 2020-12-31", "2020-01-01 起" or "截至 2020-12-31".
std::string RangeText(const std::string& from, const std::string& to);

}  // namespace dalvex
