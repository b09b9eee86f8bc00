#include "app/weekday_chart_box.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "app/chart_from_tallies.h"
#include "chart/chart_palette.h"

namespace dalvex {

namespace {

// The smallest size a text is shrunk to when it is wider than its room.
constexpr int kSmallestFontPixels = 7;
// The 50% line's dashes: six pixels drawn, four left out.
char kHalfLineDashes[] = {6, 4, 0};

void UseColour(ChartColour colour) { fl_color(colour.red, colour.green, colour.blue); }

void FillRect(const ChartFrame& frame, const ChartRect& rect, ChartColour colour) {
  const int left = frame.PixelX(rect.x);
  const int top = frame.PixelY(rect.y);
  const int right = frame.PixelX(rect.Right());
  const int bottom = frame.PixelY(rect.Bottom());
  if (right <= left || bottom <= top) return;
  UseColour(colour);
  fl_rectf(left, top, right - left, bottom - top);
}

void StrokeLine(const ChartFrame& frame, const ChartLine& line, ChartColour colour, int pixels,
                int style = FL_SOLID, char* dashes = nullptr) {
  UseColour(colour);
  fl_line_style(style | FL_CAP_FLAT, pixels, dashes);
  fl_line(frame.PixelX(line.from.x), frame.PixelY(line.from.y), frame.PixelX(line.to.x),
          frame.PixelY(line.to.y));
  fl_line_style(FL_SOLID);
}

void DrawText(const ChartFrame& frame, const ChartText& text) {
  if (text.utf8.empty()) return;
  const Fl_Font font = text.role == ChartTextRole::kTitle ? FL_HELVETICA_BOLD : FL_HELVETICA;
  int size = frame.FontPixels(text.size);
  fl_font(font, size);
  double width = fl_width(text.utf8.c_str());
  // A text wider than its room is set smaller until it fits (or reaches the
  // smallest size, and is then clipped by the widget's edge).
  const double room = text.maxWidth > 0 ? text.maxWidth * frame.ScaleX() : 0;
  while (room > 0 && width > room && size > kSmallestFontPixels) {
    fl_font(font, --size);
    width = fl_width(text.utf8.c_str());
  }
  double x = frame.X(text.anchor.x);
  if (text.align == ChartTextAlign::kCenter) x -= width / 2;
  if (text.align == ChartTextAlign::kEnd) x -= width;
  // The anchor is the line's vertical middle; FLTK draws from the baseline.
  const double baseline = frame.Y(text.anchor.y) + fl_height() / 2.0 - fl_descent();
  UseColour(text.role == ChartTextRole::kNote ? kHalfLineColour : kInkColour);
  fl_draw(text.utf8.c_str(), static_cast<int>(std::lround(x)),
          static_cast<int>(std::lround(baseline)));
}

// Whiskers at least two pixels wide, so they stand out from the axes.
int WhiskerPixels(const ChartFrame& frame) { return std::max(2, frame.LinePixels(1.5)); }

void DrawWhisker(const ChartFrame& frame, const WeekdayBar& bar) {
  if (!bar.hasWhisker) return;
  for (const ChartLine* line : {&bar.whisker, &bar.highCap, &bar.lowCap}) {
    StrokeLine(frame, *line, kInkColour, WhiskerPixels(frame));
  }
}

}  // namespace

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
  const ChartFrame at = frame();
  fl_push_clip(x(), y(), w(), h());
  UseColour(kPaperColour);
  fl_rectf(x(), y(), w(), h());

  for (const WeekdayBar& bar : layout_.bars) {
    if (!bar.hasDays) continue;
    FillRect(at, bar.rise, kRiseColour);
    FillRect(at, bar.fall, kFallColour);
  }
  if (layout_.halfLine) {
    StrokeLine(at, *layout_.halfLine, kHalfLineColour, 1, FL_DASH, kHalfLineDashes);
  }
  for (const WeekdayBar& bar : layout_.bars) DrawWhisker(at, bar);

  StrokeLine(at, layout_.xAxis, kInkColour, 1);
  StrokeLine(at, layout_.yAxis, kInkColour, 1);
  for (const ChartLine& tick : layout_.ticks) StrokeLine(at, tick, kInkColour, 1);
  for (const ChartText& label : layout_.tickLabels) DrawText(at, label);

  for (const LegendEntry& entry : layout_.legend) {
    switch (entry.mark) {
      case LegendMark::kRise:
        FillRect(at, entry.swatch, kRiseColour);
        break;
      case LegendMark::kFall:
        FillRect(at, entry.swatch, kFallColour);
        break;
      case LegendMark::kInterval:
        StrokeLine(at, entry.whisker, kInkColour, WhiskerPixels(at));
        break;
    }
    DrawText(at, entry.label);
  }

  DrawText(at, layout_.title);
  for (const WeekdayBar& bar : layout_.bars) {
    DrawText(at, bar.caption);
    DrawText(at, bar.dayCount);
  }
  if (layout_.note) DrawText(at, *layout_.note);
  fl_pop_clip();
}

}  // namespace dalvex
