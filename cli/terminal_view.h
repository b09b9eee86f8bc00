#pragma once
// The FundView of the terminal program: the inputs come from the command
// line, the last status line is kept, and the progress of the history pages
// goes to a progress bar when there is one. The results themselves are
// reported from the query's result (fund_report.h), not from the view.

#include "query/fund_view.h"
#include "text/text_types.h"

namespace dalvex {

class ProgressBar;

class TerminalView : public FundView {
 public:
  // `code`, `from` and `to` in code page 936. With both dates empty the view
  // is "成立以来"; otherwise the dates are the two boxes' texts, an empty one
  // included, exactly as the window sends a box left empty.
  TerminalView(Text code, Text from, Text to, ProgressBar* progress = nullptr);

  // FundView.
  Text ReadInput(InputBox box) override;
  bool IsSinceInceptionChecked() override { return sinceInception_; }
  void ClearResults() override {}
  void ShowFundName(const Text&) override {}
  void ShowWeekdays(const WeekdayTallies&) override {}
  void ShowStatus(const Text& text) override { status_ = text; }
  void ReportProgress(std::int64_t page, std::int64_t pageCount) override;

  const Text& status() const { return status_; }

 private:
  Text code_;
  Text from_;
  Text to_;
  bool sinceInception_;
  ProgressBar* progress_;
  Text status_;
};

}  // namespace dalvex
