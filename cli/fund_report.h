#pragma once
// Everything the terminal prints about one fund, in UTF-8, made from what the
// query found out (QueryResult): the form's texts for its figures, the
// statistics beyond them, and the exit code this fund alone would end with.

#include <array>
#include <string>

#include "cli/cli_options.h"
#include "cli/exit_code.h"
#include "plan/plan_answer.h"
#include "plan/weekday_returns.h"
#include "query/query_result.h"
#include "query/weekday_statistics.h"

// The form's control names: 标签基金名称 the fund's name; 标签_k加, 标签_k减 and 标签1天数k weekday
// k's rise share, fall share and day count (k = 1 Monday ... 5 Friday).
namespace dalvex {

struct FundReport {
  std::string code;  // as given on the command line
  std::string from;  // the range as given; both empty for "成立以来"
  std::string to;
  QueryResult result;
  std::string name;      // 标签基金名称
  std::string fundName;  // the fund list entry's name and type,
  std::string fundType;  // e.g. "招商中证白酒指数(LOF)A", "指数型-股票"
  std::array<std::string, 5> risePercent;  // 标签_1加 ... 标签_5加, e.g. "58.33%" or "--%"
  std::array<std::string, 5> fallPercent;  // 标签_1减 ... 标签_5减
  std::array<std::string, 5> dayCount;     // 标签1天数1 ... 标签1天数5
  FundStatistics statistics;               // over result.days and result.tallies
  std::string verdict;                     // the independence test in one line
  std::string status;                      // how the query ended, as the window's status line
  // The purchase plan over the days (Planned() only): the plan, the weekday
  // effect and the verdict line, and the mean change per weekday tested.
  PlanAnswer plan;
  WeekdayReturns returns;
  std::string planVerdict;  // "定投：..."
  ExitCode exitCode = kExitOk;

  // The query ended done and counted at least one rise or fall.
  bool Counted() const { return result.outcome == QueryOutcome::kDone && result.CountedDays() > 0; }
  // Counted, and not a money fund, whose value does not move: the plan was
  // run.
  bool Planned() const { return Counted() && !result.moneyFund; }
  // Anything the user must hear about besides the figures: an outcome other
  // than done, failed pages, a disbelieved page count, a failed fund list.
  bool HasTrouble() const;
};

FundReport MakeFundReport(const std::string& code, const CliOptions& options,
                          const QueryResult& result);

// "周一" ... "周五" (UTF-8), the window's column captions; weekday 1 = Monday.
const char* WeekdayName(int weekday);

// "complete", "partial" or "failed".
const char* CompletenessKey(Completeness completeness);

// Stable names for machine-readable output: "table_pages", "json_history",
// "data_script" ("" for none); "done", "unknown_code", "no_rows",
// "request_failed", "money_fund".
const char* SourceKey(HistorySource source);
const char* OutcomeKey(QueryOutcome outcome);

}  // namespace dalvex
