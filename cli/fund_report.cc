/*
 * Turns one query's result into the texts and figures the terminal prints about a fund.
 * MakeFundReport copies the code and range, converts the result's texts with AnsiToUtf8, fills the
 * five weekday texts from the tallies, computes the statistics and the verdict from them, and,
 * only for a Planned report, the purchase plan and weekday returns, then the exit code. The
 * remaining functions map weekdays and enum values to the fixed names used in JSON and CSV output.
 */
#include "cli/fund_report.h"

#include <cstddef>

#include "present/form_text.h"
#include "present/plan_text.h"
#include "present/status_text.h"
#include "text/encoding.h"

namespace dalvex {

// Beyond a query that is not Counted, a partial or failed page set, a failed fund list or a code
// the list lacks also count as trouble.
bool FundReport::HasTrouble() const {
  return !Counted() || result.Completeness() != Completeness::kComplete || result.fundListFailed ||
         result.codeNotListed;
}

FundReport MakeFundReport(const std::string& code, const CliOptions& options,
                          const QueryResult& result) {
  FundReport report;
  report.code = code;
  report.from = options.from;
  report.to = options.to;
  report.result = result;
  report.name = AnsiToUtf8(result.name);
  report.fundName = AnsiToUtf8(result.listName);
  report.fundType = AnsiToUtf8(result.listType);
  // Weekday 1 (Monday) to 5 (Friday) maps to index 0 to 4 of the tallies and of the three text
  // arrays.
  for (int weekday = 1; weekday <= 5; ++weekday) {
    const auto i = static_cast<std::size_t>(weekday - 1);
    report.risePercent[i] = AnsiToUtf8(RiseText(result.tallies[i]));
    report.fallPercent[i] = AnsiToUtf8(FallText(result.tallies[i]));
    report.dayCount[i] = AnsiToUtf8(DayCountText(result.tallies[i]));
  }
  // The statistics must exist before the verdict, which reads their independence test when any day
  // rose or fell.
  report.statistics = ComputeWeekdayStatistics(result.days, result.tallies);
  // Nothing rose or fell at all (a money fund, or only flat days): there is
  // no weekday to compare, which is not the same as one weekday alone.
  report.verdict = result.CountedDays() == 0
                       ? std::string("无法检验：没有任何涨跌数据")
                       : AnsiToUtf8(VerdictText(report.statistics.independence));
  report.status = AnsiToUtf8(FinalStatus(result));
  // Planned() reads report.result, already copied above, so the plan is computed only for a done,
  // counted, non-money fund.
  if (report.Planned()) {
    report.plan = AnswerPlan(result.days, result.purchaseFeePercent, options.plan);
    report.returns = ComputeWeekdayReturns(result.days);
    report.planVerdict = PlanVerdictText(report.plan);
  }
  // The exit code depends on this fund's result alone; the whole call's code is decided elsewhere.
  report.exitCode = ExitCodeFor(result);
  return report;
}

const char* WeekdayName(int weekday) {
  static const char* const kNames[] = {"周一", "周二", "周三", "周四", "周五"};
  // A weekday outside 1 to 5 gives "" instead of reading outside kNames.
  return weekday >= 1 && weekday <= 5 ? kNames[weekday - 1] : "";
}

const char* SourceKey(HistorySource source) {
  switch (source) {
    case HistorySource::kTablePages:
      return "table_pages";
    case HistorySource::kJsonHistory:
      return "json_history";
    case HistorySource::kDataScript:
      return "data_script";
    case HistorySource::kNone:
      // kNone leaves the switch and falls through to "", which JSON output writes as null.
      break;
  }
  return "";
}

const char* CompletenessKey(Completeness completeness) {
  switch (completeness) {
    case Completeness::kComplete:
      return "complete";
    case Completeness::kPartial:
      return "partial";
    case Completeness::kFailed:
      // kFailed, like any value outside the named cases, reaches the final return and gives
      // "failed".
      break;
  }
  return "failed";
}

const char* OutcomeKey(QueryOutcome outcome) {
  switch (outcome) {
    case QueryOutcome::kDone:
      return "done";
    case QueryOutcome::kUnknownCode:
      return "unknown_code";
    case QueryOutcome::kNoRows:
      return "no_rows";
    case QueryOutcome::kMoneyFund:
      return "money_fund";
    case QueryOutcome::kBadRange:
      return "bad_range";
    case QueryOutcome::kRequestFailed:
      // kRequestFailed and any unnamed value both end at "request_failed".
      break;
  }
  return "request_failed";
}

}  // namespace dalvex
