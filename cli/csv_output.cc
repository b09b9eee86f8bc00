/*
 * Turns fund reports into CSV. WriteCsv writes the kHeader row, then five rows, Monday to Friday,
 * for each counted report. Each row holds 26 weekday and test fields, followed by the 19 fields
 * PlanFields gives, and WriteRow quotes every field with CsvField. A missing figure is held as NaN
 * and written by Number as an empty field, so every row keeps the same column count whatever is
 * absent.
 */
#include "cli/csv_output.h"

#include <fmt/format.h>

#include <cmath>
#include <cstddef>

#include "cli/output_numbers.h"

namespace dalvex {

namespace {

// There are 45 names. The 26 fields WriteCsv builds and the 19 PlanFields returns must follow this
// order exactly, or values land under the wrong column.
constexpr const char* kHeader[] = {
    "code", "name", "from", "to", "weekday", "weekday_name", "rise_percent", "fall_percent", "days",
    "rises", "falls", "flat_days", "change_days", "mean_change_percent", "median_change_percent",
    "rise_share", "rise_share_low", "rise_share_high", "chi_square", "degrees_of_freedom",
    "p_value", "significant", "source", "fund_name", "fund_type", "completeness",
    // The purchase plan, empty for a fund without one.
    "plan", "plan_orders", "plan_invested", "plan_final_value", "plan_return_percent",
    "plan_average_cost", "fee_percent", "after_close", "effect_percent", "effect_low",
    "effect_high", "weekdays_differ_p_value", "plan_verdict", "mean_change_standard_error",
    "mean_change_wald_p_value", "kruskal_wallis_p_value", "best_minus_worst_percent",
    "best_minus_worst_low", "best_minus_worst_high"};

// fmt's "{}" writes the shortest text that reads back as the same double, so 58.33 is written as
// "58.33" with no trailing digits.
std::string Number(double value) { return std::isnan(value) ? "" : fmt::format("{}", value); }
// Rounds with RoundedTo before Number formats the value, so a NaN result is still an empty field.
std::string Rounded(double value, int decimals) { return Number(RoundedTo(value, decimals)); }

// The plan's columns of weekday `i`: the weekday's own plan, or for a
// monthly plan the one plan on every row.
std::vector<std::string> PlanFields(const FundReport& report, std::size_t i) {
  // An unplanned report still gives 19 empty strings, one per plan column. This also empties the
  // three report.returns columns, which are filled only for a planned report.
  if (!report.Planned()) return std::vector<std::string>(19);
  const PlanAnswer& plan = report.plan;
  // A weekly plan has one outcome per weekday, indexed like the rows, while a monthly plan repeats
  // its single outcome on all five rows.
  const PlanOutcome& outcome =
      plan.kind == PlanKind::kWeekly ? plan.weekly.byWeekday[i] : plan.monthly;
  return {plan.kind == PlanKind::kWeekly ? "weekly" : "monthly",
          std::to_string(outcome.orders),
          Rounded(outcome.invested, kMoneyDecimals),
          Rounded(outcome.finalValue, kMoneyDecimals),
          Rounded(outcome.returnPercent, kChangeDecimals),
          Rounded(outcome.averageCost, kCostDecimals),
          Rounded(plan.rules.feePercent, kChangeDecimals),
          plan.rules.afterClose ? "true" : "false",
          Rounded(plan.effects.effect[i], kChangeDecimals),
          Rounded(plan.effects.low[i], kChangeDecimals),
          Rounded(plan.effects.high[i], kChangeDecimals),
          Number(RoundedToDigits(plan.effects.jointPValue, kPValueDigits)),
          report.planVerdict,
          Rounded(report.returns.standardError[i], kChangeDecimals),
          Number(RoundedToDigits(report.returns.waldPValue, kPValueDigits)),
          Number(RoundedToDigits(report.returns.kruskalWallisPValue, kPValueDigits)),
          Rounded(plan.effects.bestMinusWorst, kChangeDecimals),
          Rounded(plan.effects.bestMinusWorstLow, kChangeDecimals),
          Rounded(plan.effects.bestMinusWorstHigh, kChangeDecimals)};
}

void WriteRow(const std::vector<std::string>& fields, std::ostream& out) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << ',';
    out << CsvField(fields[i]);
  }
  // Every record ends with CRLF, the last one included.
  out << "\r\n";
}

}  // namespace

std::string CsvField(std::string_view text) {
  // Only a comma, a quote, a CR or an LF forces quoting. Anything else, the empty field included,
  // is written as it is.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // Each quote is doubled inside the quotes, so say "hi" becomes "say ""hi""".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void WriteCsv(const std::vector<FundReport>& reports, std::ostream& out) {
  WriteRow(std::vector<std::string>(std::begin(kHeader), std::end(kHeader)), out);
  for (const FundReport& report : reports) {
    if (!report.Counted()) continue;  // told on standard error
    const IndependenceTest& test = report.statistics.independence;
    // weekday runs 1 to 5 for the written column and for WeekdayName. i, one less, indexes
    // tallies, statistics.weekdays and the plan arrays.
    for (int weekday = 1; weekday <= 5; ++weekday) {
      const auto i = static_cast<std::size_t>(weekday - 1);
      const WeekdayStatistics& day = report.statistics.weekdays[i];
      // The days field adds rises and falls in 64 bits. degrees_of_freedom and significant are
      // empty when test.possible is false.
      std::vector<std::string> fields = {report.code,
                                         report.name,
                                         report.from,
                                         report.to,
                                         std::to_string(weekday),
                                         WeekdayName(weekday),
                                         Number(RisePercent(report.result.tallies[i])),
                                         Number(FallPercent(report.result.tallies[i])),
                                         std::to_string(std::int64_t{day.rises} + day.falls),
                                         std::to_string(day.rises),
                                         std::to_string(day.falls),
                                         std::to_string(day.flatDays),
                                         std::to_string(day.changeDays),
                                         Rounded(day.meanChangePercent, kChangeDecimals),
                                         Rounded(day.medianChangePercent, kChangeDecimals),
                                         Rounded(day.riseShare, kShareDecimals),
                                         Rounded(day.riseShareLow, kShareDecimals),
                                         Rounded(day.riseShareHigh, kShareDecimals),
                                         Rounded(test.chiSquare, kStatisticDecimals),
                                         test.possible ? std::to_string(test.degreesOfFreedom) : "",
                                         Number(RoundedToDigits(test.pValue, kPValueDigits)),
                                         test.possible ? (test.significant ? "true" : "false") : "",
                                         SourceKey(report.result.source),
                                         report.fundName,
                                         report.fundType,
                                         CompletenessKey(report.result.Completeness())};
      // The plan columns come last, after completeness, just as in kHeader.
      const std::vector<std::string> plan = PlanFields(report, i);
      fields.insert(fields.end(), plan.begin(), plan.end());
      WriteRow(fields, out);
    }
  }
}

}  // namespace dalvex
