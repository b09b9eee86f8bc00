/*
 * Prints a fund's purchase-plan section as text. It writes a heading of the plan's assumptions,
 * then a grid with one column per weekday from Monday to Friday, then the verdict line and the
 * test p-values. A weekly plan adds four rows of per-weekday outcomes and ends with a note. A
 * monthly plan puts its single outcome in the heading instead. Any non-finite figure prints as
 * "--".
 */
#include "cli/plan_table.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "cli/text_grid.h"
#include "present/plan_text.h"

namespace dalvex {

namespace {

// The precision is a nested argument. For example, Fixed(1.234, 2) gives "1.23", and Fixed(NAN, 2)
// gives "--".
std::string Fixed(double value, int decimals) {
  return std::isfinite(value) ? fmt::format("{:.{}f}", value, decimals) : "--";
}

// Either end missing gives "--" for the whole interval, never half a range.
std::string Interval(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) return "--";
  return EffectPercentText(low) + "~" + EffectPercentText(high);
}

// Three significant digits: 0.012345 prints as 0.0123.
std::string PValue(double p) { return std::isfinite(p) ? fmt::format("{:.3g}", p) : "--"; }

// Pushes four labelled rows, then fills them column by column. Indexing from rows.size() reaches
// the four rows just added, whatever came before them. Each byWeekday entry adds one cell per row,
// so the cells line up under the five weekday headers when there is one outcome per weekday.
void WriteWeeklyRows(const FundReport& report, std::vector<GridRow>& rows) {
  rows.push_back({"投入："});
  rows.push_back({"期末市值："});
  rows.push_back({"收益率："});
  rows.push_back({"平均成本："});
  for (const PlanOutcome& plan : report.plan.weekly.byWeekday) {
    rows[rows.size() - 4].push_back(Fixed(plan.invested, 2));
    rows[rows.size() - 3].push_back(Fixed(plan.finalValue, 2));
    rows[rows.size() - 2].push_back(EffectPercentText(plan.returnPercent));
    rows[rows.size() - 1].push_back(Fixed(plan.averageCost, 4));
  }
}

}  // namespace

void WritePlanTable(const FundReport& report, std::ostream& out) {
  const PlanAnswer& plan = report.plan;
  out << "定投回测：" << PlanAssumptionsText(plan);
  if (plan.kind == PlanKind::kWeekly) {
    out << "；" << plan.weekly.weeks << " 周\n";
  } else {
    const PlanOutcome& monthly = plan.monthly;
    out << "；每月 " << plan.monthDay << " 日，" << monthly.orders << " 次，投入 "
        << Fixed(monthly.invested, 2) << " 元，期末市值 " << Fixed(monthly.finalValue, 2)
        << " 元，收益率 " << EffectPercentText(monthly.returnPercent) << "，平均成本 "
        << Fixed(monthly.averageCost, 4) << '\n';
  }
  std::vector<GridRow> rows;
  rows.push_back({"星期："});
  // Row 0 is the header row, filled from WeekdayName for weekdays 1 through 5.
  for (int weekday = 1; weekday <= 5; ++weekday) rows[0].push_back(WeekdayName(weekday));
  if (plan.kind == PlanKind::kWeekly) WriteWeeklyRows(report, rows);
  rows.push_back({"份额效应："});
  rows.push_back({"95% 区间："});
  rows.push_back({"日均涨跌标准误："});
  // The same pattern: the last three rows just pushed get one cell each. w runs from 0 to 4 in
  // weekday order for both the effects and the return standard errors.
  for (int w = 0; w < 5; ++w) {
    rows[rows.size() - 3].push_back(EffectPercentText(plan.effects.effect[w]));
    rows[rows.size() - 2].push_back(Interval(plan.effects.low[w], plan.effects.high[w]));
    rows[rows.size() - 1].push_back(Fixed(report.returns.standardError[w], 4) + "%");
  }
  WriteGrid(rows, out);
  out << report.planVerdict << '\n';
  const WeekdayEffects& effects = plan.effects;
  // The resampling description is printed only when the effects carry intervals.
  if (effects.HasIntervals()) {
    out << "份额效应：相对前后五个交易日的平均净值；" << effects.weeks << " 周按 "
        << effects.blockWeeks << " 周一块重抽样 " << effects.resamples
        << " 次；星期几之间差异的检验 p = " << PValue(effects.jointPValue) << '\n';
  }
  out << "日均涨跌检验：均值相等（Newey-West，滞后 " << report.returns.lag
      << " 天）p = " << PValue(report.returns.waldPValue)
      << "；秩检验（Kruskal-Wallis）p = " << PValue(report.returns.kruskalWallisPValue) << '\n';
  // The note is printed only for a weekly plan.
  if (plan.kind == PlanKind::kWeekly) out << "说明：" << TimeInMarketText() << '\n';
}

}  // namespace dalvex
