#include "app/fltk_chart_painter.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <variant>

namespace dalvex {

namespace {

// The smallest size a text is shrunk to when it is wider than its room.
constexpr int kSmallestFontPixels = 7;
// The dashes in pixels: drawn, left out, and the list's end.
char kDashes[] = {static_cast<char>(kDashLength), static_cast<char>(kDashGap), 0};

void UseColour(ChartColour colour) { fl_color(colour.red, colour.green, colour.blue); }

void FillRect(const ChartFrame& frame, const FilledRect& filled) {
  const ChartRect& rect = filled.rect;
  const int left = frame.PixelX(rect.x);
  const int top = frame.PixelY(rect.y);
  const int right = frame.PixelX(rect.Right());
  const int bottom = frame.PixelY(rect.Bottom());
  if (right <= left || bottom <= top) return;
  UseColour(filled.colour);
  fl_rectf(left, top, right - left, bottom - top);
}

// A hairline is one pixel; a wider line at least two, so it stands out from
// the axes.
int LinePixels(const ChartFrame& frame, double width) {
  return width <= 1 ? 1 : std::max(2, frame.LinePixels(width));
}

void StrokeLine(const ChartFrame& frame, const StrokedLine& stroked) {
  UseColour(stroked.colour);
  fl_line_style((stroked.dashed ? FL_DASH : FL_SOLID) | FL_CAP_FLAT,
                LinePixels(frame, stroked.width), stroked.dashed ? kDashes : nullptr);
  const ChartLine& line = stroked.line;
  fl_line(frame.PixelX(line.from.x), frame.PixelY(line.from.y), frame.PixelX(line.to.x),
          frame.PixelY(line.to.y));
  fl_line_style(FL_SOLID);
}

void DrawText(const ChartFrame& frame, const PlacedText& placed) {
  const ChartText& text = placed.text;
  if (text.utf8.empty()) return;
  const Fl_Font font = placed.bold ? FL_HELVETICA_BOLD : FL_HELVETICA;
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
  UseColour(placed.colour);
  fl_draw(text.utf8.c_str(), static_cast<int>(std::lround(x)),
          static_cast<int>(std::lround(baseline)));
}

}  // namespace

void PaintChart(const ChartFrame& frame, const ChartDisplay& display) {
  for (const DisplayItem& item : display.items) {
    if (const auto* rect = std::get_if<FilledRect>(&item)) {
      FillRect(frame, *rect);
    } else if (const auto* line = std::get_if<StrokedLine>(&item)) {
      StrokeLine(frame, *line);
    } else if (const auto* text = std::get_if<PlacedText>(&item)) {
      DrawText(frame, *text);
    }
  }
}

}  // namespace dalvex
