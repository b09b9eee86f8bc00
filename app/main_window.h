#pragma once
// The program's one window: the inputs of a query, the button that starts
// it, and the sixteen labels a query writes. It is the form the query reads
// and presents its results in (FormView), converting between FLTK's UTF-8
// and Text.
//
// Events: either date box changing (typed, deleted, pasted) unticks
// "成立以来" at once; a click on "查询" runs `onQuery` to its end, inside the
// click handler, and so does Enter in the code box or either date box
// (edit_box.h). While a query runs the window shows the busy pointer; queries
// nested through pumped events keep it until the outermost one ends.
//
// Results: besides the sixteen labels, a chart to the right of the form
// (WeekdayChartBox) shows the weekdays' rise and fall shares once a query has
// counted every day; it holds its axes alone from start-up and from the start
// of each query.
//
// Closing: the window hides and counts as closed. When it was idle, FLTK's
// loop then has no window left and the program ends. When a query is running,
// the close was handled inside that query's event pump, and the pump ends the
// program as soon as it returns (see window_pump.h): the query never resumes,
// so it makes no further request. Label writes and the unticking after a
// close do nothing, so no write ever reaches a hidden or destroyed widget.

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>

#include <array>
#include <functional>

#include "app/edit_box.h"
#include "app/label_box.h"
#include "app/weekday_chart_box.h"
#include "present/form_layout.h"
#include "present/form_view.h"
#include "text/text_types.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 选择框1 the "成立以来" check box; 按钮_查询 the "查询" button; 标签基金名称 the
// fund's name; 标签_k加, 标签_k减 and 标签1天数k weekday k's rise share, fall share and day count
// (k = 1 Monday ... 5 Friday); 标签状态 the status line; the other captions as
// present/form_layout.h lists them.
namespace dalvex {

class MainWindow : public FormView {
 public:
  static constexpr int kLeft = 50;
  static constexpr int kTop = 50;
  // Every control's place and the window's size: the form's table
  // (present/form_layout.h), shared by both windows.

  // Creates the window with every control in its initial state; the toolkit
  // must be initialised (InitialiseToolkit) first.
  MainWindow();
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void Show();
  Fl_Double_Window& window() { return window_; }

  // What a click on "查询" runs. Empty: the click does nothing.
  std::function<void()> onQuery;

  // FundView.
  Text ReadInput(InputBox box) override;
  bool IsSinceInceptionChecked() override;
  void ShowStatus(const Text& text) override;
  // FormView's label writes, then the chart: emptied, or drawn from the
  // counts.
  void ClearResults() override;
  void ShowWeekdays(const WeekdayTallies& tallies) override;
  void ShowPlanVerdict(const std::string& utf8) override;
  // FormView.
  void SetLabel(ResultLabel label, const Text& text) override;

  // What either date box's change does.
  void UncheckSinceInception();

  // Runs `onQuery` as a click on "查询" does: busy pointer on, the query to
  // its end, busy pointer off when no other query is still running.
  void RunQuery();
  // How many queries are running (more than one when nested).
  int busyDepth() const { return busyDepth_; }
  // Hides the window as the window manager's close button does.
  void Close();
  bool closed() const { return closed_; }

  LabelBox& LabelFor(ResultLabel label);

 private:
  static void OnWindowClose(Fl_Widget* widget, void* self);
  static void OnQueryClick(Fl_Widget* widget, void* self);
  static void OnDateChanged(Fl_Widget* widget, void* self);
  void ShowPointer(Fl_Cursor shape);
  EditBox& BoxFor(InputBox box);

  int busyDepth_ = 0;
  bool closed_ = false;

  // The window comes first: the controls below are created inside it.
  Fl_Double_Window window_;

 public:
  // The form's controls under their own names, in tab order of the inputs
  // (what each one shows: present/form_layout.h; 标签_周一1 is the caption
  // "周二"). Public so that tests can drive and inspect them as a user would.
  LabelBox 标签基金名称;
  LabelBox 标签7;
  LabelBox 标签2;
  LabelBox 标签_周一;
  LabelBox 标签_周一1;
  LabelBox 标签_周一3;
  LabelBox 标签_周一2;
  LabelBox 标签_周一4;
  LabelBox 标签1;
  LabelBox 标签_1加;
  LabelBox 标签_2加;
  LabelBox 标签_3加;
  LabelBox 标签_4加;
  LabelBox 标签_5加;
  LabelBox 标签3;
  LabelBox 标签_1减;
  LabelBox 标签_2减;
  LabelBox 标签_3减;
  LabelBox 标签_4减;
  LabelBox 标签_5减;
  LabelBox 标签6;
  LabelBox 标签1天数1;
  LabelBox 标签1天数2;
  LabelBox 标签1天数3;
  LabelBox 标签1天数4;
  LabelBox 标签1天数5;
  LabelBox 标签_基金代码;
  LabelBox 标签4;
  LabelBox 标签5;
  EditBox 编辑框_基金代码;
  Fl_Check_Button 选择框1;
  EditBox 编辑框1开始;
  EditBox 编辑框1结束;
  Fl_Button 按钮_查询;
  // The status line below the inputs: what a query is doing or how it ended.
  LabelBox 标签状态;
  // The weekday chart to the right of the form.
  WeekdayChartBox chart;
  // The purchase plan's verdict, one line under the form and the chart.
  LabelBox planVerdict;

 private:
  std::array<LabelBox*, 16> resultLabels_;
};

}  // namespace dalvex
