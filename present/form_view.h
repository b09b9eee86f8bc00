#pragma once
// A FundView presented as the original form: sixteen result labels (the
// fund's name, then the rise percentages, fall percentages and day counts of
// Monday to Friday) and a status line. Both windows and the tests' recording
// view derive from it; each only says how one label is set.

#include "present/fund_view.h"
#include "text/text_types.h"

// The form's control names: 标签基金名称 the fund's name; 标签_k加, 标签_k减 and 标签1天数k weekday
// k's rise share, fall share and day count (k = 1 Monday ... 5 Friday).
namespace dalvex {

enum class ResultLabel {
  标签基金名称,
  标签_1加,
  标签_2加,
  标签_3加,
  标签_4加,
  标签_5加,
  标签_1减,
  标签_2减,
  标签_3减,
  标签_4减,
  标签_5减,
  标签1天数1,
  标签1天数2,
  标签1天数3,
  标签1天数4,
  标签1天数5,
};

// The labels of weekday k (1 = Monday ... 5 = Friday) in each statistics row;
// weekday must be 1 to 5.
ResultLabel RiseLabel(int weekday);
ResultLabel FallLabel(int weekday);
ResultLabel DayCountLabel(int weekday);

class FormView : public FundView {
 public:
  // Empties the name, then the five rise, five fall and five day-count
  // labels, in that order.
  void ClearResults() override;
  // Writes 标签基金名称.
  void ShowFundName(const Text& name) override;
  // Writes, in this order, the five rise percentages, the five fall
  // percentages and the five day counts (form_text.h). A weekday without
  // counted days shows "--%" twice and "0".
  void ShowWeekdays(const WeekdayTallies& tallies) override;

 protected:
  // Sets one label's text (code page 936).
  virtual void SetLabel(ResultLabel label, const Text& text) = 0;
};

}  // namespace dalvex
