/*
 * Writes every fund report as one JSON document. WriteJson builds a "funds" array with one object
 * per report, from Fund, plus the call's exit code; Fund fills its fields from the report and its
 * QueryResult and takes the weekday rows from Weekdays, the chi-square test from Independence and
 * the plan object from PlanJson. ordered_json keeps keys in insertion order, so the field order in
 * the output follows the code. Non-finite figures become null through Number, and empty texts
 * through TextOrNull.
 */
#include "cli/json_output.h"

#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/output_numbers.h"
#include "cli/plan_json.h"
#include "text/encoding.h"

namespace dalvex {

namespace {

using json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so such a figure is written as null.
json Number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }
// RoundedTo passes NaN through unchanged, so Number still turns it into null after rounding.
json Rounded(double value, int decimals) { return Number(RoundedTo(value, decimals)); }
// An empty text is null, e.g. a fund missing from the list has no fund name or type.
json TextOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// Both texts are converted with AnsiToUtf8; the status is first turned into its status-line
// wording.
json Request(const FailedRequest& request) {
  return {{"request", AnsiToUtf8(request.what)},
          {"status", AnsiToUtf8(StatusLineText(request.status))}};
}

json Weekdays(const FundReport& report) {
  json weekdays = json::array();
  for (int weekday = 1; weekday <= 5; ++weekday) {
    const auto i = static_cast<std::size_t>(weekday - 1);
    const WeekdayStatistics& day = report.statistics.weekdays[i];
    // "days" counts only rises and falls, added as std::int64_t; flat days are reported apart
    // under "flat_days".
    weekdays.push_back({
        {"weekday", weekday},
        {"name", WeekdayName(weekday)},
        {"rise_percent", Number(RisePercent(report.result.tallies[i]))},
        {"fall_percent", Number(FallPercent(report.result.tallies[i]))},
        {"days", std::int64_t{day.rises} + day.falls},
        {"rises", day.rises},
        {"falls", day.falls},
        {"flat_days", day.flatDays},
        {"change_days", day.changeDays},
        {"mean_change_percent", Rounded(day.meanChangePercent, kChangeDecimals)},
        {"median_change_percent", Rounded(day.medianChangePercent, kChangeDecimals)},
        {"rise_share", Rounded(day.riseShare, kShareDecimals)},
        {"rise_share_interval",
         {Rounded(day.riseShareLow, kShareDecimals), Rounded(day.riseShareHigh, kShareDecimals)}},
    });
  }
  return weekdays;
}

json Independence(const FundReport& report) {
  const IndependenceTest& test = report.statistics.independence;
  // When the test was not possible, degrees of freedom and significance are null, and NaN figures
  // become null through Rounded and Number.
  return {
      {"possible", test.possible},
      {"chi_square", Rounded(test.chiSquare, kStatisticDecimals)},
      {"degrees_of_freedom", test.possible ? json(test.degreesOfFreedom) : json(nullptr)},
      {"p_value", Number(RoundedToDigits(test.pValue, kPValueDigits))},
      {"alpha", kSignificanceLevel},
      {"significant", test.possible ? json(test.significant) : json(nullptr)},
      {"smallest_expected", Rounded(test.smallestExpected, kStatisticDecimals)},
      {"verdict", report.verdict},
  };
}

json Fund(const FundReport& report) {
  const QueryResult& result = report.result;
  // Failed pages are always an array, empty when none failed, so the field keeps one type.
  json failedPages = json::array();
  for (const FailedRequest& page : result.failedPages) failedPages.push_back(Request(page));
  // "since_inception" is true only when both range ends are empty; "failure" is filled only for a
  // request_failed outcome.
  return {
      {"code", report.code},
      {"name", report.name},
      {"fund_name", TextOrNull(report.fundName)},
      {"fund_type", TextOrNull(report.fundType)},
      {"from", TextOrNull(report.from)},
      {"to", TextOrNull(report.to)},
      {"since_inception", report.from.empty() && report.to.empty()},
      {"outcome", OutcomeKey(result.outcome)},
      {"completeness", CompletenessKey(result.Completeness())},
      {"exit_code", static_cast<int>(report.exitCode)},
      {"source", TextOrNull(SourceKey(result.source))},
      {"status", report.status},
      {"counted_days", result.CountedDays()},
      {"failure",
       result.outcome == QueryOutcome::kRequestFailed ? Request(result.failure) : json(nullptr)},
      {"failed_pages", failedPages},
      {"fund_list_failed", result.fundListFailed},
      {"announced_pages", result.announcedPages},
      {"pages_fetched", result.pagesFetched},
      {"page_count_disbelieved", result.pageCountDisbelieved},
      {"weekdays", Weekdays(report)},
      {"independence", Independence(report)},
      {"plan", PlanJson(report)},
  };
}

}  // namespace

// The top-level exit code is the one passed in for the whole call, while each fund object carries
// its own exitCode.
void WriteJson(const std::vector<FundReport>& reports, ExitCode exitCode, std::ostream& out) {
  json funds = json::array();
  for (const FundReport& report : reports) funds.push_back(Fund(report));
  const json document = {{"funds", funds}, {"exit_code", static_cast<int>(exitCode)}};
  // Every string is UTF-8 converted from code page 936; should one not be,
  // it is written with replacement characters rather than failing.
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace dalvex
