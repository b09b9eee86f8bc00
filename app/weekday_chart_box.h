#pragma once
// The weekday chart beside the form: the layout of chart/weekday_chart.h,
// as a display list, stretched onto the widget's rectangle and painted with
// FLTK's own drawing calls (app/fltk_chart_painter.h). It starts with its axes alone; ShowTallies draws a query's counts,
// Clear goes back to the axes.

#include <FL/Fl_Widget.H>

#include "app/chart_frame.h"
#include "chart/chart_display.h"
#include "chart/weekday_chart.h"
#include "query/weekday_counts.h"

namespace dalvex {

class WeekdayChartBox : public Fl_Widget {
 public:
  WeekdayChartBox(int x, int y, int width, int height);

  // The chart of `tallies`, redrawn at the next flush.
  void ShowTallies(const WeekdayTallies& tallies);
  // Back to the axes alone.
  void Clear();
  // True from ShowTallies until the next Clear.
  bool showsResult() const { return showsResult_; }

  const WeekdayChartLayout& layout() const { return layout_; }
  // The panel on the widget's rectangle, in window coordinates.
  ChartFrame frame() const;

 protected:
  void draw() override;

 private:
  WeekdayChartLayout layout_;
  // What draw() paints, made once each time the layout changes.
  ChartDisplay display_;
  bool showsResult_ = false;
};

}  // namespace dalvex
