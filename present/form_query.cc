#include "present/form_query.h"

#include "plan/plan_answer.h"
#include "present/plan_text.h"
#include "present/status_text.h"
#include "query/fund_service.h"
#include "query/query_fund.h"
#include "query/query_progress.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes.
namespace dalvex {

namespace {

// A query's steps told to a view in its own terms: the status line, the
// page progress, the fund's name.
class ViewProgress final : public QueryProgress {
 public:
  explicit ViewProgress(FundView& view) : view_(view) {}
  void OnStep(const QueryStep& step) override {
    if (step.phase == QueryPhase::kFundNamed) {
      view_.ShowFundName(step.fundName);
      return;
    }
    view_.ShowStatus(StepStatusText(step));
    if (step.phase == QueryPhase::kHistoryPage) view_.ReportProgress(step.page, step.pageCount);
  }

 private:
  FundView& view_;
};

// The weekly plan's verdict with the fund's own fee, orders before 15:00;
// nothing when there are no days to plan over or the value does not move.
std::string PlanVerdictFor(const QueryResult& result) {
  if (result.outcome != QueryOutcome::kDone || result.CountedDays() == 0 || result.moneyFund) {
    return std::string();
  }
  return PlanVerdictText(AnswerPlan(result.days, result.purchaseFeePercent, PlanOptions{}));
}

QueryResult QueryInForm(FundView& view, QuerySession& session) {
  view.ClearResults();
  view.ShowPlanVerdict(std::string());
  FundQuery query;
  query.code = view.ReadInput(InputBox::编辑框_基金代码);
  // The check box, then the dates only when it is not ticked.
  query.range = [&view] {
    QueryRange range;
    range.sinceInception = view.IsSinceInceptionChecked();
    if (!range.sinceInception) {
      range.start = view.ReadInput(InputBox::编辑框1开始);
      range.end = view.ReadInput(InputBox::编辑框1结束);
    }
    return range;
  };
  ViewProgress progress(view);
  QueryResult result = QueryFund(query, session, &progress);
  view.ShowWeekdays(result.tallies);
  view.ShowPlanVerdict(PlanVerdictFor(result));
  view.ShowStatus(FinalStatus(result));
  return result;
}

}  // namespace

QueryResult QueryFund(FundView& view, QuerySession& session) {
  try {
    return QueryInForm(view, session);
  } catch (...) {
    return UnexpectedQueryFailure(Text());
  }
}

QueryResult QueryFund(FundView& view, const Text& serviceBase) {
  QuerySession session;
  session.service = FundServiceAt(serviceBase);
  return QueryFund(view, session);
}

}  // namespace dalvex
