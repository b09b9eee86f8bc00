/*
 * Checks DisplayChart's output by counting items of one kind and comparing where they first
 * appear. Counted builds a weekday input whose weekdays have 30 rises, 20 falls and an interval,
 * except an empty Wednesday. FirstIndex and Count walk the whole list with std::get_if, so a
 * predicate only sees items of the asked type, while the returned index is a position in the full
 * list and can be compared across kinds. Comparing indices proves the drawing order; comparing
 * counts proves that a weekday without days and an empty text add nothing.
 */
#include "chart/chart_display.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace dalvex {
namespace {

// Every weekday gets the interval 0.45 to 0.74, so the tests expect a whisker for each weekday
// with days; index 2 is reset to no counts and no interval.
ChartInput Counted() {
  ChartInput input;
  input.titleUtf8 = "基金（000001）";
  for (ChartWeekday& weekday : input.weekdays) {
    weekday.rises = 30;
    weekday.falls = 20;
    weekday.intervalLow = 0.45;
    weekday.intervalHigh = 0.74;
  }
  input.weekdays[2] = ChartWeekday{};  // Wednesday counted nothing
  return input;
}

// The index of the first item satisfying `match`, or -1.
template <typename Item, typename Match>
int FirstIndex(const ChartDisplay& display, Match match) {
  // The index counts items of every kind, so an index of a StrokedLine can be compared with one of
  // a FilledRect.
  for (std::size_t i = 0; i < display.items.size(); ++i) {
    const auto* item = std::get_if<Item>(&display.items[i]);
    if (item != nullptr && match(*item)) return static_cast<int>(i);
  }
  return -1;
}
template <typename Item, typename Match>
int Count(const ChartDisplay& display, Match match) {
  int count = 0;
  for (const DisplayItem& any : display.items) {
    const auto* item = std::get_if<Item>(&any);
    if (item != nullptr && match(*item)) ++count;
  }
  return count;
}

TEST(ChartDisplay, AWeekdayChartIsDrawnPaperBarsHalfLineWhiskersAxesThenTexts) {
  const WeekdayChartLayout layout = LayoutWeekdayChart(Counted());
  const ChartDisplay display = DisplayChart(layout);
  ASSERT_FALSE(display.items.empty());
  const auto* paper = std::get_if<FilledRect>(&display.items.front());
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->rect, (ChartRect{0, 0, kChartWidth, kChartHeight}));
  EXPECT_EQ(paper->colour, kPaperColour);

  // A factory of predicates, so one lambda serves both the rise and the fall count.
  const auto isColour = [](ChartColour c) {
    return [c](const FilledRect& r) { return r.colour == c; };
  };
  // Four weekdays with days, each a rise and a fall part, then the
  // legend's two swatches.
  EXPECT_EQ(Count<FilledRect>(display, isColour(kRiseColour)), 4 + 1);
  EXPECT_EQ(Count<FilledRect>(display, isColour(kFallColour)), 4 + 1);
  // The first line wider than 1 is a bar's whisker, since the legend's sample is stroked after
  // every bar; the axis is found by equality with the layout's own x axis.
  const int dashed =
      FirstIndex<StrokedLine>(display, [](const StrokedLine& l) { return l.dashed; });
  const int whisker =
      FirstIndex<StrokedLine>(display, [](const StrokedLine& l) { return l.width > 1; });
  const int axis = FirstIndex<StrokedLine>(
      display, [&](const StrokedLine& l) { return l.line == layout.xAxis; });
  const int title = FirstIndex<PlacedText>(display, [](const PlacedText& t) { return t.bold; });
  // Asserted before use, because indexing with -1 would read outside the list.
  ASSERT_GE(dashed, 0);
  EXPECT_EQ(std::get<StrokedLine>(display.items[dashed]).line, *layout.halfLine);
  EXPECT_EQ(std::get<StrokedLine>(display.items[dashed]).colour, kHalfLineColour);
  // The last bar part lies under the half line, which lies under the
  // whiskers; the axes come after them and the texts over everything.
  EXPECT_LT(FirstIndex<FilledRect>(display, isColour(kFallColour)), dashed);
  // The half line's index is checked only against the first whisker, which the drawing order puts
  // after every dashed line.
  EXPECT_LT(dashed, whisker);
  EXPECT_LT(whisker, axis);
  // The title is the first bold text, so every text comes after the axes.
  EXPECT_LT(axis, title);
  // Four whiskers of three lines each, and the legend's sample.
  EXPECT_EQ(Count<StrokedLine>(display, [](const StrokedLine& l) { return l.width == 1.5; }),
            4 * 3 + 1);
  ASSERT_GE(title, 0);
  EXPECT_EQ(std::get<PlacedText>(display.items[title]).text.utf8, "基金（000001）");
  // Bold is given to the title role only, so any second bold text would mean a role was mapped
  // wrongly.
  EXPECT_EQ(Count<PlacedText>(display, [](const PlacedText& t) { return t.bold; }), 1);
}

TEST(ChartDisplay, AnEmptyChartHasNoBarsNoHalfLineAndItsNoteInGrey) {
  ChartInput input;
  input.emptyReasonUtf8 = "没有统计到涨跌的交易日";
  const ChartDisplay display = DisplayChart(LayoutWeekdayChart(input));
  // An input with no counts leaves only the paper as a filled rectangle.
  EXPECT_EQ(Count<FilledRect>(display, [](const FilledRect&) { return true; }), 1);  // paper
  EXPECT_EQ(Count<StrokedLine>(display, [](const StrokedLine& l) { return l.dashed; }), 0);
  const int note = FirstIndex<PlacedText>(
      display, [&](const PlacedText& t) { return t.text.utf8 == input.emptyReasonUtf8; });
  ASSERT_GE(note, 0);
  // The note's grey is the half line's colour, not the ink of other texts.
  EXPECT_EQ(std::get<PlacedText>(display.items[note]).colour, kHalfLineColour);
  // No item carries an empty text.
  EXPECT_EQ(Count<PlacedText>(display, [](const PlacedText& t) { return t.text.utf8.empty(); }), 0);
}

TEST(ChartDisplay, AHistogramIsBinsUnderItsDashedUniformLine) {
  const PValueHistogramLayout layout = LayoutPValueHistogram({0.01, 0.02, 0.5, 0.9}, "p");
  const ChartDisplay display = DisplayChart(layout);
  EXPECT_EQ(display.width, layout.width);
  EXPECT_EQ(display.height, layout.height);
  const int bins =
      Count<FilledRect>(display, [](const FilledRect& r) { return r.colour == kHistogramColour; });
  EXPECT_EQ(bins, static_cast<int>(layout.bins.size()));
  const int uniform =
      FirstIndex<StrokedLine>(display, [](const StrokedLine& l) { return l.dashed; });
  ASSERT_GE(uniform, 0);
  EXPECT_EQ(std::get<StrokedLine>(display.items[uniform]).line, *layout.uniformLine);
  // The uniform line comes after the first bin, showing it is drawn over the bins.
  EXPECT_GT(uniform, FirstIndex<FilledRect>(display, [](const FilledRect& r) {
              return r.colour == kHistogramColour;
            }));
}

}  // namespace
}  // namespace dalvex
