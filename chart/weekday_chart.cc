/*
 * Computes the weekday chart's geometry in panel coordinates. LayoutWeekdayChart picks the share
 * range, either the default 0 to 1 on steps of 25% or ZoomedRange's span. It places ticks at that
 * range's steps and lays out each weekday through LayoutBar with the same range. It then adds the
 * 50% line and legend, or the empty-chart note. Every share-to-y conversion goes through ShareY,
 * so bars, whiskers, ticks and the half line share one scale.
 */
#include "chart/weekday_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

namespace dalvex {

namespace {

// The panel's frame: the title and legend above the plot, the axis labels
// to its left, the captions and day counts below it.
constexpr double kLeft = 64;
constexpr double kRight = kChartWidth - 24;
constexpr double kTop = 76;
constexpr double kBottom = kChartHeight - 80;
constexpr double kMargin = 24;

constexpr double kTitleY = 26;
constexpr double kTitleSize = 18;
constexpr double kLegendY = 54;
constexpr double kLegendSize = 12;
constexpr double kAxisSize = 12;
constexpr double kCaptionSize = 14;
constexpr double kDayCountSize = 12;
constexpr double kNoteSize = 14;

constexpr double kBarShareOfSlot = 0.56;  // the bar's width in its fifth of the plot
constexpr double kCapHalfWidth = 10;      // the whisker's end caps
constexpr double kTickLength = 6;

const char* const kWeekdayCaptions[] = {"周一", "周二", "周三", "周四", "周五"};

double Clamp01(double share) { return std::clamp(share, 0.0, 1.0); }

ChartText Text(std::string utf8, double x, double y, ChartTextAlign align, ChartTextRole role,
               double size, double maxWidth = 0) {
  ChartText text;
  text.utf8 = std::move(utf8);
  text.anchor = {x, y};
  text.align = align;
  text.role = role;
  text.size = size;
  text.maxWidth = maxWidth;
  return text;
}

WeekdayBar LayoutBar(const ChartWeekday& weekday, int index, const ChartRect& plot,
                     const ShareRange& range) {
  // Each weekday gets a fifth of the plot: with the plot 712 wide a slot is 142.4, Monday's centre
  // is at 135.2 and its bar is 79.744 wide.
  const double slot = plot.width / 5;
  const double centre = plot.x + slot * (index + 0.5);
  const double barWidth = slot * kBarShareOfSlot;
  // Negative counts are treated as zero, so -3 rises and -4 falls give 0 days and no rectangles.
  const std::int64_t rises = std::max<std::int64_t>(weekday.rises, 0);
  const std::int64_t falls = std::max<std::int64_t>(weekday.falls, 0);
  // In double: two counts near the int64 limit do not overflow.
  const double days = static_cast<double>(rises) + static_cast<double>(falls);

  WeekdayBar bar;
  bar.caption = Text(kWeekdayCaptions[index], centre, plot.Bottom() + 18, ChartTextAlign::kCenter,
                     ChartTextRole::kCaption, kCaptionSize);
  // The count as an integer: two int64 counts summed exactly where they fit.
  const std::string dayText = rises <= std::numeric_limits<std::int64_t>::max() - falls
                                  ? std::to_string(rises + falls)
                                  : std::to_string(days);
  bar.dayCount = Text(dayText + " 天", centre, plot.Bottom() + 40, ChartTextAlign::kCenter,
                      ChartTextRole::kDayCount, kDayCountSize);
  if (days <= 0) return bar;

  bar.hasDays = true;
  bar.riseShare = static_cast<double>(rises) / days;
  // The boundary uses the chart's range, so in a zoomed chart it is placed within that span rather
  // than within 0 to 1.
  bar.boundaryY = ShareY(plot, range, bar.riseShare);
  const double left = centre - barWidth / 2;
  bar.rise = {left, bar.boundaryY, barWidth, plot.Bottom() - bar.boundaryY};
  // The fall part reaches up to the plot's top, so the two parts together fill the plot's full
  // height whatever the range.
  bar.fall = {left, plot.y, barWidth, bar.boundaryY - plot.y};

  if (std::isfinite(weekday.intervalLow) && std::isfinite(weekday.intervalHigh)) {
    // Taking min and max first puts reversed bounds in order before clamping, so (1.2, -0.3)
    // becomes a whisker from 0 to 1.
    const double low = Clamp01(std::min(weekday.intervalLow, weekday.intervalHigh));
    const double high = Clamp01(std::max(weekday.intervalLow, weekday.intervalHigh));
    const double highY = ShareY(plot, range, high);
    const double lowY = ShareY(plot, range, low);
    bar.hasWhisker = true;
    bar.whisker = {{centre, highY}, {centre, lowY}};
    bar.highCap = {{centre - kCapHalfWidth, highY}, {centre + kCapHalfWidth, highY}};
    bar.lowCap = {{centre - kCapHalfWidth, lowY}, {centre + kCapHalfWidth, lowY}};
  }
  return bar;
}

// Every x is an offset from kRight, so the row stays right-aligned; the interval label may use the
// width left up to kRight.
std::vector<LegendEntry> Legend() {
  // Right-aligned in the row under the title: 涨, 跌, the interval.
  std::vector<LegendEntry> legend;
  const double swatch = 12;
  const double top = kLegendY - swatch / 2;
  LegendEntry rise;
  rise.mark = LegendMark::kRise;
  rise.swatch = {kRight - 236, top, swatch, swatch};
  rise.label = Text("涨", rise.swatch.Right() + 4, kLegendY, ChartTextAlign::kStart,
                    ChartTextRole::kLegend, kLegendSize);
  legend.push_back(rise);
  LegendEntry fall;
  fall.mark = LegendMark::kFall;
  fall.swatch = {kRight - 192, top, swatch, swatch};
  fall.label = Text("跌", fall.swatch.Right() + 4, kLegendY, ChartTextAlign::kStart,
                    ChartTextRole::kLegend, kLegendSize);
  legend.push_back(fall);
  LegendEntry interval;
  interval.mark = LegendMark::kInterval;
  const double x = kRight - 140;
  interval.whisker = {{x, top}, {x, top + swatch}};
  interval.label = Text("涨的比例 95% 区间", x + 6, kLegendY, ChartTextAlign::kStart,
                        ChartTextRole::kLegend, kLegendSize, kRight - x - 6);
  legend.push_back(interval);
  return legend;
}

// The range of a zoomed axis and its tick step: every share and interval
// bound there is and 50%, with a little room, on steps of 1, 2, 5 or 10%.
std::pair<ShareRange, double> ZoomedRange(const ChartInput& input) {
  // Starting both ends at 0.5 keeps 50% inside the range, so the half line lands on the axis; with
  // no counted days the range ends up 0.49 to 0.51 on steps of 1%.
  double low = 0.5, high = 0.5;
  for (const ChartWeekday& weekday : input.weekdays) {
    const double days = static_cast<double>(std::max<std::int64_t>(weekday.rises, 0)) +
                        static_cast<double>(std::max<std::int64_t>(weekday.falls, 0));
    if (days <= 0) continue;
    const double share = static_cast<double>(std::max<std::int64_t>(weekday.rises, 0)) / days;
    for (const double value : {share, weekday.intervalLow, weekday.intervalHigh}) {
      if (!std::isfinite(value)) continue;
      low = std::min(low, Clamp01(value));
      high = std::max(high, Clamp01(value));
    }
  }
  // The room is a tenth of the span but at least half a percent, so a single share still gets a
  // visible range.
  const double room = std::max((high - low) * 0.1, 0.005);
  low = std::max(0.0, low - room);
  high = std::min(1.0, high + room);
  double step = 0.25;
  // The first step giving at most six intervals is taken; if even 10% needs more, the step stays
  // 25%.
  for (const double candidate : {0.01, 0.02, 0.05, 0.1}) {
    if ((high - low) / candidate <= 6) {
      step = candidate;
      break;
    }
  }
  // Bounds widen to whole steps, and the 1e-9 nudges keep a bound already on a step from moving
  // out one step through rounding. For example, 0.4845 to 0.5505 spans 6.6 steps of 1% but 3.3 of
  // 2%, so it becomes 0.48 to 0.56.
  low = std::max(0.0, std::floor(low / step + 1e-9) * step);
  high = std::min(1.0, std::ceil(high / step - 1e-9) * step);
  return {{low, high}, step};
}

}  // namespace

double ShareY(const ChartRect& plotArea, double share) {
  return plotArea.Bottom() - Clamp01(share) * plotArea.height;
}

double ShareY(const ChartRect& plotArea, const ShareRange& range, double share) {
  // A range that is empty, inverted or NaN falls back to the plain 0-to-1 mapping.
  if (!(range.high > range.low)) return ShareY(plotArea, share);
  const double clamped = std::clamp(share, range.low, range.high);
  return plotArea.Bottom() - (clamped - range.low) / (range.high - range.low) * plotArea.height;
}

WeekdayChartLayout LayoutWeekdayChart(const ChartInput& input) {
  WeekdayChartLayout layout;
  const ChartRect plot{kLeft, kTop, kRight - kLeft, kBottom - kTop};
  layout.plotArea = plot;
  layout.xAxis = {{plot.x, plot.Bottom()}, {plot.Right(), plot.Bottom()}};
  layout.yAxis = {{plot.x, plot.y}, {plot.x, plot.Bottom()}};
  double step = 0.25;
  if (input.zoomed) std::tie(layout.range, step) = ZoomedRange(input);
  // Rounding the interval count keeps floating error from dropping the last tick: 4 for 0 to 1 on
  // 25%, and 4 for 0.48 to 0.56 on 2%.
  const auto ticks = static_cast<int>(std::lround((layout.range.high - layout.range.low) / step));
  for (int i = 0; i <= ticks; ++i) {
    const double share = layout.range.low + step * i;
    const double y = ShareY(plot, layout.range, share);
    layout.ticks.push_back({{plot.x - kTickLength, y}, {plot.x, y}});
    layout.tickLabels.push_back(Text(std::to_string(std::lround(share * 100)) + "%",
                                     plot.x - kTickLength - 4, y, ChartTextAlign::kEnd,
                                     ChartTextRole::kAxis, kAxisSize));
  }
  layout.title = Text(input.titleUtf8, kMargin, kTitleY, ChartTextAlign::kStart,
                      ChartTextRole::kTitle, kTitleSize, kChartWidth - 2 * kMargin);

  bool anyDays = false;
  for (int i = 0; i < 5; ++i) {
    layout.bars[static_cast<std::size_t>(i)] =
        LayoutBar(input.weekdays[static_cast<std::size_t>(i)], i, plot, layout.range);
    anyDays = anyDays || layout.bars[static_cast<std::size_t>(i)].hasDays;
  }
  if (anyDays) {
    // The half line is drawn at 50%, which both the default and the zoomed range contain.
    const double y = ShareY(plot, layout.range, 0.5);
    layout.halfLine = ChartLine{{plot.x, y}, {plot.Right(), y}};
    layout.legend = Legend();
  } else {
    // The caller's reason shows only when no weekday has days, centred in the plot and 24 narrower
    // than it.
    layout.note = Text(input.emptyReasonUtf8, plot.x + plot.width / 2, plot.y + plot.height / 2,
                       ChartTextAlign::kCenter, ChartTextRole::kNote, kNoteSize, plot.width - 24);
  }
  return layout;
}

}  // namespace dalvex
