// The weekday chart as GDI paints it, read back from a 32-bit bitmap: each
// weekday's red/green boundary and whisker where the counts and
// WilsonInterval put them, and the empty chart with its axes alone.

#include "app/win32/chart_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "present/chart_from_tallies.h"
#include "app/win32/chinese_font.h"
#include "testing/chart_pixel_checks.h"

namespace dalvex {

namespace {

using testing_support::ChartCase;
using testing_support::PlotPixels;

// A memory device context over a top-down 32-bit bitmap whose pixels can be
// read directly.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ =
        CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    if (dc_ != nullptr && bitmap_ != nullptr) old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool valid() const { return bits_ != nullptr && old_ != nullptr; }
  HDC dc() const { return dc_; }

  // Fills the whole bitmap with one colour (the surroundings of the chart).
  void Fill(ChartColour colour) {
    for (int i = 0; i < width_ * height_; ++i) {
      bits_[i] =
          (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
    }
  }

  ChartColour At(int x, int y) const {
    GdiFlush();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint32_t pixel = bits_[y * width_ + x];
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel)};
  }
  testing_support::PixelReader Reader() const {
    return [this](int x, int y) { return At(x, y); };
  }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// The window's chart box at 96 dots per inch, set off from the bitmap's
// corner so that the frame's offset counts.
ChartFrame WindowFrame() {
  ChartFrame frame;
  frame.left = 10;
  frame.top = 6;
  frame.width = 492;
  frame.height = 300;
  return frame;
}

PlotPixels PlotOf(const ChartFrame& frame, const WeekdayChartLayout& layout) {
  const ChartRect& plot = layout.plotArea;
  return {frame.X(plot.x), frame.Y(plot.y), frame.X(plot.Right()), frame.Y(plot.Bottom())};
}

TEST(ChartPainter, BarsAndWhiskersAreWhereTheCountsPutThem) {
  const std::wstring face = ChineseFontFace();
  for (const ChartCase& c : testing_support::ChartCases()) {
    SCOPED_TRACE(c.name);
    Canvas canvas(520, 320);
    ASSERT_TRUE(canvas.valid());
    canvas.Fill({0x80, 0x80, 0x80});
    const ChartFrame frame = WindowFrame();
    const WeekdayChartLayout layout = ChartOfTallies(c.tallies);
    PaintChart(canvas.dc(), frame, DisplayChart(layout), face);
    testing_support::ExpectChartShowsTallies(canvas.Reader(), PlotOf(frame, layout), c.tallies);
    testing_support::ExpectAxes(canvas.Reader(), PlotOf(frame, layout));
  }
}

TEST(ChartPainter, TheEmptyChartHasItsAxesOnPaperAndNoBar) {
  Canvas canvas(520, 320);
  ASSERT_TRUE(canvas.valid());
  canvas.Fill(kRiseColour);  // any pixel left unpainted would count as a bar
  const ChartFrame frame = WindowFrame();
  const WeekdayChartLayout layout = AxesOnlyChart();
  PaintChart(canvas.dc(), frame, DisplayChart(layout), ChineseFontFace());
  testing_support::ExpectNoBars(canvas.Reader(), 10, 6, 492, 300);
  testing_support::ExpectAxes(canvas.Reader(), PlotOf(frame, layout));
  // The paper stops at the frame's edge: the clip holds.
  EXPECT_EQ(canvas.At(9, 100), kRiseColour);
  EXPECT_EQ(canvas.At(502, 100), kRiseColour);
  EXPECT_EQ(canvas.At(200, 306), kRiseColour);
}

TEST(ChartPainter, ADegenerateFrameOrNoDeviceContextPaintsNothingAndDoesNotFail) {
  Canvas canvas(40, 40);
  ASSERT_TRUE(canvas.valid());
  canvas.Fill(kFallColour);
  ChartFrame tiny;
  tiny.width = 0;
  tiny.height = 0;
  PaintChart(canvas.dc(), tiny, DisplayChart(ChartOfTallies({{{1, 1}, {}, {}, {}, {}}})), L"");
  EXPECT_EQ(canvas.At(20, 20), kFallColour);
  PaintChart(nullptr, WindowFrame(), DisplayChart(AxesOnlyChart()), L"");
}

}  // namespace

}  // namespace dalvex
