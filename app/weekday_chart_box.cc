#include "app/weekday_chart_box.h"

#include <FL/fl_draw.H>

#include "present/chart_from_tallies.h"
#include "app/fltk_chart_painter.h"
#include "chart/chart_display.h"

namespace dalvex {

WeekdayChartBox::WeekdayChartBox(int x, int y, int width, int height)
    : Fl_Widget(x, y, width, height), layout_(AxesOnlyChart()) {
  box(FL_NO_BOX);
}

void WeekdayChartBox::ShowTallies(const WeekdayTallies& tallies) {
  layout_ = ChartOfTallies(tallies);
  showsResult_ = true;
  redraw();
}

void WeekdayChartBox::Clear() {
  layout_ = AxesOnlyChart();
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
  fl_push_clip(x(), y(), w(), h());
  PaintChart(frame(), DisplayChart(layout_));
  fl_pop_clip();
}

}  // namespace dalvex
