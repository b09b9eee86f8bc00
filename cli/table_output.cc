/*
 * Writes the default text output for counted funds. Each fund gets a block with its code and name,
 * its range, a weekday grid, the verdict, a plan table when there is one, and its status. GridRows
 * turns one report into nine rows, each a caption followed by one cell per weekday. WriteGrid then
 * aligns those rows. The percent helpers print "--" for NaN, so a weekday without data still fills
 * its cell.
 */
#include "cli/table_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "cli/plan_table.h"
#include "cli/text_grid.h"

namespace dalvex {

namespace {

using Row = GridRow;  // a caption, then Monday ... Friday

// The sign is always shown, with two decimals: 1.234 becomes "+1.23%" and -0.5 becomes "-0.50%".
std::string SignedPercent(double value) {
  return std::isnan(value) ? "--" : fmt::format("{:+.2f}%", value);
}

// The share is a fraction: 0.5234 becomes "52.3%".
std::string SharePercent(double share) {
  return std::isnan(share) ? "--" : fmt::format("{:.1f}%", share * 100.0);
}

// Both ends are fractions: 0.4 and 0.61 become "40.0-61.0%". A NaN at either end gives "--".
std::string ShareInterval(double low, double high) {
  if (std::isnan(low) || std::isnan(high)) return "--";
  return fmt::format("{:.1f}-{:.1f}%", low * 100.0, high * 100.0);
}

// Rows are indexed in the order they are pushed here. The loop below adds one column per weekday
// to each row by index.
std::vector<Row> GridRows(const FundReport& report) {
  std::vector<Row> rows;
  rows.push_back({"星期："});
  rows.push_back({"涨："});
  rows.push_back({"跌："});
  rows.push_back({"天数："});
  rows.push_back({"平均涨跌："});
  rows.push_back({"涨跌中位数："});
  rows.push_back({"平盘天数："});
  rows.push_back({"上涨占比："});
  rows.push_back({"95% 区间："});
  for (int weekday = 1; weekday <= 5; ++weekday) {
    // Weekdays run from 1 (Monday) to 5. The report's arrays are indexed from 0.
    const auto i = static_cast<std::size_t>(weekday - 1);
    const WeekdayStatistics& day = report.statistics.weekdays[i];
    rows[0].push_back(WeekdayName(weekday));
    rows[1].push_back(report.risePercent[i]);
    rows[2].push_back(report.fallPercent[i]);
    rows[3].push_back(report.dayCount[i]);
    rows[4].push_back(SignedPercent(day.meanChangePercent));
    rows[5].push_back(SignedPercent(day.medianChangePercent));
    rows[6].push_back(std::to_string(day.flatDays));
    rows[7].push_back(SharePercent(day.riseShare));
    rows[8].push_back(ShareInterval(day.riseShareLow, day.riseShareHigh));
  }
  return rows;
}

}  // namespace

// Four cases: no dates, start only, end only, or both.
std::string RangeText(const std::string& from, const std::string& to) {
  if (from.empty() && to.empty()) return "成立以来";
  if (to.empty()) return from + " 起";
  if (from.empty()) return "截至 " + to;
  return from + " 至 " + to;
}

void WriteTable(const std::vector<FundReport>& reports, std::ostream& out) {
  bool first = true;
  for (const FundReport& report : reports) {
    // Funds that were not counted are skipped here.
    if (!report.Counted()) continue;  // told on standard error
    // A blank line goes between fund blocks, but not before the first.
    if (!first) out << '\n';
    first = false;
    out << "基金：" << report.code;
    // The fund's own name from the list, which tells an A class from a C
    // class; the window's label (Chinese characters only) when the list
    // has no entry.
    const std::string& name = report.fundName.empty() ? report.name : report.fundName;
    if (!name.empty()) out << "  " << name;
    out << '\n' << "范围：" << RangeText(report.from, report.to) << '\n';
    WriteGrid(GridRows(report), out);
    out << "检验：" << report.verdict << '\n';
    if (report.Planned()) WritePlanTable(report, out);
    out << "状态：" << report.status << '\n';
  }
}

}  // namespace dalvex
