/*
 * Turns each of the three chart layouts into a ChartDisplay, a flat list of filled rectangles,
 * stroked lines and texts that a painter draws front to back. A private builder owns the list
 * being built: its constructor lays the paper first, the DisplayChart overloads add shapes in
 * their chosen order, and Take moves the finished list out. Each overload draws filled shapes
 * first, then dashed reference lines and whiskers over them, then the axes, and all texts last so
 * nothing covers a label.
 */
#include "chart/chart_display.h"

#include <utility>

namespace dalvex {

namespace {

// Axes and ticks use this width and the 50% line is dashed at it; the whiskers and the histogram's
// uniform line use the wider one, which a pixel painter widens to at least two pixels.
constexpr double kHairline = 1;
constexpr double kWhiskerWidth = 1.5;

// Adds to a display list in drawing order; an empty text is left out.
class DisplayBuilder {
 public:
  // The paper is added before any other call can add an item, which keeps the rule that the first
  // item is the background.
  DisplayBuilder(double width, double height) {
    display_.width = width;
    display_.height = height;
    Fill({0, 0, width, height}, kPaperColour);
  }
  void Fill(const ChartRect& rect, ChartColour colour) {
    display_.items.emplace_back(FilledRect{rect, colour});
  }
  void Stroke(const ChartLine& line, ChartColour colour, double width, bool dashed = false) {
    display_.items.emplace_back(StrokedLine{line, colour, width, dashed});
  }
  // Skipping empty texts lets callers pass fields a layout may leave unset, such as an effect
  // bar's value, without checking them first.
  void Write(const ChartText& text) {
    if (text.utf8.empty()) return;
    // The note saying why a chart is empty is grey; the title is bold.
    const ChartColour colour = text.role == ChartTextRole::kNote ? kHalfLineColour : kInkColour;
    display_.items.emplace_back(PlacedText{text, colour, text.role == ChartTextRole::kTitle});
  }
  // The axes, their ticks and the ticks' labels.
  void Axes(const ChartLine& xAxis, const ChartLine& yAxis, const std::vector<ChartLine>& ticks,
            const std::vector<ChartText>& tickLabels) {
    Stroke(xAxis, kInkColour, kHairline);
    Stroke(yAxis, kInkColour, kHairline);
    for (const ChartLine& tick : ticks) Stroke(tick, kInkColour, kHairline);
    for (const ChartText& label : tickLabels) Write(label);
  }
  // Moves the list out, so each DisplayChart calls it once, as its last step.
  ChartDisplay Take() { return std::move(display_); }

 private:
  ChartDisplay display_;
};

}  // namespace

// Draws the weekday layout in two passes over the bars: fills first, then whiskers, so no whisker
// lies under a later weekday's fill.
ChartDisplay DisplayChart(const WeekdayChartLayout& layout) {
  DisplayBuilder out(layout.width, layout.height);
  // The bars first, so the 50% line and the whiskers lie on them.
  for (const WeekdayBar& bar : layout.bars) {
    // A weekday without days adds no rectangles, so with one empty weekday of five only four rise
    // and four fall parts are filled.
    if (!bar.hasDays) continue;
    out.Fill(bar.rise, kRiseColour);
    out.Fill(bar.fall, kFallColour);
  }
  if (layout.halfLine) out.Stroke(*layout.halfLine, kHalfLineColour, kHairline, true);
  // The whiskers follow the half line so the dashed line never hides an interval end.
  for (const WeekdayBar& bar : layout.bars) {
    if (!bar.hasWhisker) continue;
    for (const ChartLine* line : {&bar.whisker, &bar.highCap, &bar.lowCap}) {
      out.Stroke(*line, kInkColour, kWhiskerWidth);
    }
  }
  out.Axes(layout.xAxis, layout.yAxis, layout.ticks, layout.tickLabels);
  // Each legend entry draws its sample (a swatch, or a whisker line for the interval) before its
  // label.
  for (const LegendEntry& entry : layout.legend) {
    switch (entry.mark) {
      case LegendMark::kRise:
        out.Fill(entry.swatch, kRiseColour);
        break;
      case LegendMark::kFall:
        out.Fill(entry.swatch, kFallColour);
        break;
      case LegendMark::kInterval:
        out.Stroke(entry.whisker, kInkColour, kWhiskerWidth);
        break;
    }
    out.Write(entry.label);
  }
  out.Write(layout.title);
  for (const WeekdayBar& bar : layout.bars) {
    out.Write(bar.caption);
    out.Write(bar.dayCount);
  }
  // The note is written last so it lies over the empty plot.
  if (layout.note) out.Write(*layout.note);
  return out.Take();
}

// Histogram bins lie under the dashed uniform line, which lies under the axes.
ChartDisplay DisplayChart(const PValueHistogramLayout& layout) {
  DisplayBuilder out(layout.width, layout.height);
  for (const ChartRect& bin : layout.bins) out.Fill(bin, kHistogramColour);
  if (layout.uniformLine) out.Stroke(*layout.uniformLine, kInkColour, kWhiskerWidth, true);
  out.Axes(layout.xAxis, layout.yAxis, layout.ticks, layout.tickLabels);
  out.Write(layout.title);
  out.Write(layout.legend);
  if (layout.note) out.Write(*layout.note);
  return out.Take();
}

ChartDisplay DisplayChart(const EffectChartLayout& layout) {
  DisplayBuilder out(layout.width, layout.height);
  for (const EffectBar& bar : layout.bars) {
    // An effect of exactly zero counts as above zero and is filled red, with a bar of zero height.
    if (bar.hasEffect) out.Fill(bar.bar, bar.aboveZero ? kRiseColour : kFallColour);
  }
  for (const EffectBar& bar : layout.bars) {
    if (!bar.hasWhisker) continue;
    for (const ChartLine* line : {&bar.whisker, &bar.highCap, &bar.lowCap}) {
      out.Stroke(*line, kInkColour, kWhiskerWidth);
    }
  }
  // The zero line stands in for the x axis, so it is stroked as a hairline with the axes.
  out.Axes(layout.zeroLine, layout.yAxis, layout.ticks, layout.tickLabels);
  out.Write(layout.title);
  out.Write(layout.legend);
  for (const EffectBar& bar : layout.bars) {
    out.Write(bar.caption);
    out.Write(bar.value);
  }
  out.Write(layout.verdict);
  if (layout.note) out.Write(*layout.note);
  return out.Take();
}

}  // namespace dalvex
