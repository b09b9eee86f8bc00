#include "app/win32/chart_painter.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/win32/chinese_font.h"
#include "app/win32/window_text.h"

namespace dalvex {

namespace {

// The smallest size a text is shrunk to when it is wider than its room.
constexpr int kSmallestFontPixels = 7;
// The 50% line's dashes: six pixels drawn, four left out.
constexpr int kDashPixels = static_cast<int>(kDashLength);
constexpr int kGapPixels = static_cast<int>(kDashGap);

COLORREF Colour(ChartColour colour) { return RGB(colour.red, colour.green, colour.blue); }

void FillPixels(HDC dc, int left, int top, int right, int bottom, ChartColour colour) {
  if (right <= left || bottom <= top) return;
  const RECT rect = {left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(Colour(colour));
  if (brush == nullptr) return;
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FillChartRect(HDC dc, const ChartFrame& frame, const ChartRect& rect, ChartColour colour) {
  FillPixels(dc, frame.PixelX(rect.x), frame.PixelY(rect.y), frame.PixelX(rect.Right()),
             frame.PixelY(rect.Bottom()), colour);
}

// A line `pixels` wide with flat ends, from one end to the other. A straight
// line is filled as a rectangle, so its pixels are exactly where it lies; any
// other is drawn with a pen.
void StrokeSolid(HDC dc, const ChartFrame& frame, const ChartLine& line, ChartColour colour,
                 int pixels) {
  const int x0 = frame.PixelX(line.from.x);
  const int y0 = frame.PixelY(line.from.y);
  const int x1 = frame.PixelX(line.to.x);
  const int y1 = frame.PixelY(line.to.y);
  const int before = pixels / 2;  // of the width, the part above or left of the line
  if (y0 == y1) {
    FillPixels(dc, std::min(x0, x1), y0 - before, std::max(x0, x1), y0 - before + pixels, colour);
    return;
  }
  if (x0 == x1) {
    FillPixels(dc, x0 - before, std::min(y0, y1), x0 - before + pixels, std::max(y0, y1), colour);
    return;
  }
  LOGBRUSH brush = {BS_SOLID, Colour(colour), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, static_cast<DWORD>(pixels),
                          &brush, 0, nullptr);
  if (pen == nullptr) return;
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// A horizontal dashed line `pixels` high, as the 50% line is.
void DashHorizontal(HDC dc, const ChartFrame& frame, const ChartLine& line, ChartColour colour,
                    int pixels) {
  const int y = frame.PixelY(line.from.y);
  const int left = std::min(frame.PixelX(line.from.x), frame.PixelX(line.to.x));
  const int right = std::max(frame.PixelX(line.from.x), frame.PixelX(line.to.x));
  for (int x = left; x < right; x += kDashPixels + kGapPixels) {
    FillPixels(dc, x, y, std::min(x + kDashPixels, right), y + pixels, colour);
  }
}

// A hairline is one pixel; a wider line at least two, so it stands out from
// the axes.
int LinePixels(const ChartFrame& frame, double width) {
  return width <= 1 ? 1 : std::max(2, frame.LinePixels(width));
}

// Only horizontal lines are dashed; any other is drawn solid.
void StrokeLine(HDC dc, const ChartFrame& frame, const StrokedLine& stroked) {
  const int pixels = LinePixels(frame, stroked.width);
  const ChartLine& line = stroked.line;
  if (stroked.dashed && frame.PixelY(line.from.y) == frame.PixelY(line.to.y)) {
    DashHorizontal(dc, frame, line, stroked.colour, pixels);
  } else {
    StrokeSolid(dc, frame, line, stroked.colour, pixels);
  }
}

void DrawText(HDC dc, const ChartFrame& frame, const PlacedText& placed, const std::wstring& face) {
  const ChartText& text = placed.text;
  const std::wstring wide = WideFromUtf8(text.utf8);
  if (wide.empty()) return;
  const double room = text.maxWidth > 0 ? text.maxWidth * frame.ScaleX() : 0;
  int size = frame.FontPixels(text.size);
  HFONT font = nullptr;
  SIZE extent = {0, 0};
  // A text wider than its room is set smaller until it fits (or reaches the
  // smallest size).
  for (;;) {
    if (font != nullptr) DeleteObject(font);
    font = MakeChineseFont(face, size, USER_DEFAULT_SCREEN_DPI);
    if (font == nullptr) return;
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, old);
    if (room <= 0 || extent.cx <= room || size <= kSmallestFontPixels) break;
    --size;
  }
  double x = frame.X(text.anchor.x);
  if (text.align == ChartTextAlign::kCenter) x -= extent.cx / 2.0;
  if (text.align == ChartTextAlign::kEnd) x -= extent.cx;
  // The anchor is the line's vertical middle.
  const double top = frame.Y(text.anchor.y) - extent.cy / 2.0;

  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, Colour(placed.colour));
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(dc, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(top)), wide.c_str(),
           static_cast<int>(wide.size()));
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace

void PaintChart(HDC dc, const ChartFrame& frame, const ChartDisplay& display,
                const std::wstring& fontFace) {
  if (dc == nullptr) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, static_cast<int>(frame.left), static_cast<int>(frame.top),
                    static_cast<int>(frame.left + frame.width),
                    static_cast<int>(frame.top + frame.height));
  for (const DisplayItem& item : display.items) {
    if (const auto* rect = std::get_if<FilledRect>(&item)) {
      FillChartRect(dc, frame, rect->rect, rect->colour);
    } else if (const auto* line = std::get_if<StrokedLine>(&item)) {
      StrokeLine(dc, frame, *line);
    } else if (const auto* text = std::get_if<PlacedText>(&item)) {
      DrawText(dc, frame, *text, fontFace);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace dalvex
