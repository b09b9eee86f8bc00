#include "cli/plot_input.h"

#include "cli/table_output.h"
#include "present/chart_from_tallies.h"
#include "present/status_text.h"
#include "text/encoding.h"

namespace dalvex {

ChartInput ChartInputFor(const std::string& code, const std::string& from, const std::string& to,
                         const QueryResult& result) {
  ChartInput input;
  // The list entry's own name ("易方达沪深300ETF联接A") tells share classes
  // apart; the form's name label keeps only its Chinese characters.
  const std::string name = AnsiToUtf8(result.listName.empty() ? result.name : result.listName);
  input.titleUtf8 = (name.empty() ? code : name + "（" + code + "）") + "  " + RangeText(from, to);
  input.weekdays = ChartWeekdaysOf(result.tallies);
  if (result.CountedDays() == 0) {
    // A finished query that counted nothing had only days without a rise
    // or fall; any other outcome is told by its status line.
    input.emptyReasonUtf8 =
        result.outcome == QueryOutcome::kDone
            ? "没有可统计的涨跌日：" + std::to_string(result.days.size()) + " 天净值数据都没有涨跌"
            : "没有可统计的涨跌日：" + AnsiToUtf8(FinalStatus(result));
  }
  return input;
}

EffectChartInput EffectChartInputFor(const FundReport& report) {
  EffectChartInput input;
  input.titleUtf8 =
      ChartInputFor(report.code, report.from, report.to, report.result).titleUtf8 + "  定投";
  const WeekdayEffects& effects = report.plan.effects;
  input.effect = effects.effect;
  input.low = effects.low;
  input.high = effects.high;
  input.verdictUtf8 = report.planVerdict;
  input.emptyReasonUtf8 = report.planVerdict;
  return input;
}

}  // namespace dalvex
