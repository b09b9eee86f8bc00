#pragma once
// The weekday chart beside the form on Windows: a child window of its own
// class that paints the chart (chart_painter.h) in WM_PAINT, through a
// memory bitmap so it never flickers. It starts with its axes alone;
// ShowTallies draws a query's counts, Clear goes back to the axes.

#include <windows.h>

#include <string>

#include "chart/chart_display.h"
#include "chart/weekday_chart.h"
#include "query/weekday_counts.h"

namespace dalvex {

class WeekdayChartControl {
 public:
  static constexpr const wchar_t* kClassName = L"DalvexWeekdayChart";

  WeekdayChartControl();
  ~WeekdayChartControl();
  WeekdayChartControl(const WeekdayChartControl&) = delete;
  WeekdayChartControl& operator=(const WeekdayChartControl&) = delete;

  // Creates the control as child `id` of `parent`, at no size (the parent
  // places it); false when the system refused.
  bool Create(HWND parent, int id, HINSTANCE instance);
  HWND handle() const { return window_; }

  // The face the texts are set in, and the resolution the smallest text
  // size is scaled to.
  void SetFont(const std::wstring& face, UINT dpi);

  // The chart of `tallies`, painted at once.
  void ShowTallies(const WeekdayTallies& tallies);
  // Back to the axes alone, painted at once.
  void Clear();
  bool showsResult() const { return showsResult_; }
  const WeekdayChartLayout& layout() const { return layout_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client) const;
  void Repaint();

  HWND window_ = nullptr;
  WeekdayChartLayout layout_;
  // What WM_PAINT paints, made once each time the layout changes.
  ChartDisplay display_;
  bool showsResult_ = false;
  std::wstring fontFace_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
};

}  // namespace dalvex
