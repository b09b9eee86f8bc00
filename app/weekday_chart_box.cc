/*
 * Keeps the chart layout and its display list in step. Every layout change rebuilds the display,
 * sets whether a result is shown, and asks for a redraw. draw then only paints the stored display
 * onto the widget's rectangle.
 */
#include "app/weekday_chart_box.h"

#include <FL/fl_draw.H>

#include "present/chart_from_tallies.h"
#include "app/fltk_chart_painter.h"
#include "chart/chart_display.h"

namespace dalvex {

WeekdayChartBox::WeekdayChartBox(int x, int y, int width, int height)
    : Fl_Widget(x, y, width, height), layout_(AxesOnlyChart()), display_(DisplayChart(layout_)) {
  box(FL_NO_BOX);
}

void WeekdayChartBox::ShowTallies(const WeekdayTallies& tallies) {
  layout_ = ChartOfTallies(tallies);
  display_ = DisplayChart(layout_);
  showsResult_ = true;
  redraw();
}

void WeekdayChartBox::Clear() {
  layout_ = AxesOnlyChart();
  display_ = DisplayChart(layout_);
  showsResult_ = false;
  redraw();
}

ChartFrame WeekdayChartBox::frame() const {
  ChartFrame frame;
  frame.left = x();
  frame.top = y();
  frame.width = w();
  frame.height = h();
  return frame;
}

void WeekdayChartBox::draw() {
  // The clip keeps painting inside the widget, even where the display list reaches past the frame.
  fl_push_clip(x(), y(), w(), h());
  PaintChart(frame(), display_);
  fl_pop_clip();
}

}  // namespace dalvex
