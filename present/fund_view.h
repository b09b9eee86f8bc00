#pragma once
// What a query sees of its front end: it reads the three input boxes and the
// "成立以来" check box, and tells what happened in the front end's own
// terms: the results cleared, the fund's name, the weekdays' counts, the
// status line and the progress through the history. Each front end presents
// these as it will: the windows as the form's labels (form_view.h), the
// terminal as its report, tests as a record.

#include <cstdint>
#include <string>

#include "query/weekday_counts.h"
#include "text/text_types.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 选择框1 the "成立以来" check box.
namespace dalvex {

enum class InputBox { 编辑框_基金代码, 编辑框1开始, 编辑框1结束 };

class FundView {
 public:
  virtual ~FundView() = default;
  // The box's text exactly as typed, in code page 936.
  virtual Text ReadInput(InputBox box) = 0;
  // True only when "成立以来" (选择框1) is in the checked state.
  virtual bool IsSinceInceptionChecked() = 0;

  // A query begins: the name and every weekday's figures are emptied.
  virtual void ClearResults() = 0;
  // The fund's name as the fund list gives it (empty when it has none).
  virtual void ShowFundName(const Text& name) = 0;
  // The counts of Monday to Friday, once every day is counted: one call for
  // the five weekdays, so a form writes its rises, falls and day counts in
  // one pass each.
  virtual void ShowWeekdays(const WeekdayTallies& tallies) = 0;
  // The one status line below the statistics: what the query is doing, or
  // how it ended (see status_text.h).
  virtual void ShowStatus(const Text& text) = 0;
  // The purchase plan's verdict line (present/plan_text.h, UTF-8) after
  // the weekdays' counts; empty to clear it (a query begins, or it ended
  // without days to plan over). A view without the line ignores it.
  virtual void ShowPlanVerdict(const std::string& utf8) {}
  // Called before each history page is requested: page `page` of `pageCount`
  // (pageCount 0 while it is not known yet). The status line already says
  // so; a view may also draw it (the terminal's progress bar).
  virtual void ReportProgress(std::int64_t page, std::int64_t pageCount) {}
};

}  // namespace dalvex
