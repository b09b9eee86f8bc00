#pragma once
// The program's one window on Windows: the inputs of a query, the button that
// starts it, the sixteen labels a query writes and the status line, as Win32
// controls made with CreateWindowExW. It is the form (FormView) the query procedure
// reads and writes; text crosses between the controls (UTF-16) and Text (code
// page 936) through the text layer's conversions.
//
// Events: either date box changing (typed, deleted, pasted: EN_CHANGE) unticks
// "成立以来" at once; a click on "查询" runs `onQuery` to its end, inside the
// click handler, and so does Enter in the code box or either date box (it
// posts the button's click, enter_key.h). While a query runs the window shows
// the busy pointer; queries nested through pumped messages keep it until the
// outermost one ends.
//
// Results: besides the sixteen labels, a chart to the right of the form
// (WeekdayChartControl) shows the weekdays' rise and fall shares once a query
// has counted every day; it holds its axes alone from start-up and from the
// start of each query.
//
// Closing: when idle, the window is destroyed and the message loop ends. When
// a query is running, the close is handled inside that query's message pump,
// and the pump ends the program as soon as it returns (see window_pump.h):
// the query never resumes, so it makes no further request. Label writes and
// the unticking after a close do nothing.
//
// Layout: the form's pixel positions and sizes hold at 96 dots per inch; the
// program is DPI-aware (see its manifest) and scales them, and its fonts,
// to the monitor the window is on.

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "app/win32/weekday_chart_control.h"
#include "present/form_layout.h"
#include "present/form_view.h"
#include "text/text_types.h"

namespace dalvex {

class MainWindow : public FormView {
 public:
  static constexpr int kLeft = 50;
  static constexpr int kTop = 50;
  // Every control's place and the window's size: the form's table
  // (present/form_layout.h), shared by both windows.

  // Control identifiers. None is IDOK or IDCANCEL, which the dialog keys
  // (Enter, Escape) send: outside the three input boxes, which take Enter
  // themselves, those keys start or end nothing.
  enum ControlId : int {
    kCodeBoxId = 101,
    kSinceInceptionId = 102,
    kStartBoxId = 103,
    kEndBoxId = 104,
    kQueryButtonId = 105,
    kStatusLineId = 106,
    kChartId = 107,
    kPlanVerdictId = 108,
    kFirstResultLabelId = 200,  // plus the ResultLabel's place in its enum
    kFirstCaptionId = 300,
  };

  static constexpr const wchar_t* kClassName = L"DalvexMainWindow";

  explicit MainWindow(HINSTANCE instance);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window with every control in its initial state; false when
  // the system refused to create it.
  bool Create();
  void Show(int showCommand);
  HWND handle() const { return window_; }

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

  // Runs `onQuery` as a click on "查询" does.
  void RunQuery();
  int busyDepth() const { return busyDepth_; }
  bool closed() const { return closed_; }
  const WeekdayChartControl& chart() const { return chart_; }

 private:
  struct Fonts {
    HFONT caption = nullptr;
    HFONT input = nullptr;
    HFONT name = nullptr;
  };

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int notification);
  void CreateControls();
  HWND AddControl(const wchar_t* className, const wchar_t* caption, DWORD style,
                  DWORD extendedStyle, int id);
  void ApplyDpi(UINT dpi);
  void ApplyFonts();
  void SetControlText(HWND control, const Text& text);
  HWND BoxFor(InputBox box) const;
  HWND LabelFor(ResultLabel label) const;

  HINSTANCE instance_;
  HWND window_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::wstring fontFace_;  // chosen when the fonts are first made
  Fonts fonts_;
  int busyDepth_ = 0;
  bool closed_ = false;

  HWND codeBox_ = nullptr;
  HWND sinceInception_ = nullptr;
  HWND startBox_ = nullptr;
  HWND endBox_ = nullptr;
  HWND queryButton_ = nullptr;
  HWND statusLine_ = nullptr;
  HWND planVerdict_ = nullptr;  // the purchase plan's verdict under form and chart
  std::array<HWND, 16> resultLabels_{};
  WeekdayChartControl chart_;
};

}  // namespace dalvex
