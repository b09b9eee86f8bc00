/*
 * Turns the query's five weekday tallies into the chart. ChartWeekdaysOf copies each weekday's
 * rises and falls and adds the Wilson interval of its rise share. ChartInputFromTallies adds the
 * no-day message, and ChartOfTallies hands that input to LayoutWeekdayChart. AxesOnlyChart lays
 * out an empty input, then strips everything but the axes and the weekdays' captions.
 */
#include "present/chart_from_tallies.h"

#include <cstddef>
#include <cstdint>

#include "query/weekday_statistics.h"

namespace dalvex {

namespace {

// Shown in the chart when the query counted no day at all.
constexpr char kNoCountedDay[] = "没有统计到涨跌的交易日";

}  // namespace

std::array<ChartWeekday, 5> ChartWeekdaysOf(const WeekdayTallies& tallies) {
  std::array<ChartWeekday, 5> weekdays;
  for (std::size_t i = 0; i < tallies.size(); ++i) {
    ChartWeekday& weekday = weekdays[i];
    weekday.rises = tallies[i].rises;
    weekday.falls = tallies[i].falls;
    // In 64 bits: two int32 counts never overflow the sum.
    const ShareInterval interval =
        WilsonInterval(weekday.rises, static_cast<std::int64_t>(weekday.rises) + weekday.falls);
    weekday.intervalLow = interval.low;
    weekday.intervalHigh = interval.high;
  }
  return weekdays;
}

ChartInput ChartInputFromTallies(const WeekdayTallies& tallies) {
  ChartInput input;
  input.emptyReasonUtf8 = kNoCountedDay;
  input.weekdays = ChartWeekdaysOf(tallies);
  return input;
}

WeekdayChartLayout ChartOfTallies(const WeekdayTallies& tallies) {
  return LayoutWeekdayChart(ChartInputFromTallies(tallies));
}

WeekdayChartLayout AxesOnlyChart() {
  // A default ChartInput still yields ticks, tick labels and captions; the day counts, note, half
  // line and legend it produces are emptied afterwards, so nothing suggests a result.
  WeekdayChartLayout layout = LayoutWeekdayChart(ChartInput{});
  for (WeekdayBar& bar : layout.bars) bar.dayCount = ChartText{};
  layout.note.reset();
  layout.halfLine.reset();
  layout.legend.clear();
  return layout;
}

}  // namespace dalvex
