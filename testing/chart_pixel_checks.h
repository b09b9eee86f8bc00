#pragma once
// Checks of a weekday chart as drawn, read back one pixel at a time, shared
// by the tests of both windows (each supplies its own way to read a pixel):
// per weekday, where the red rise part meets the green fall part, where the
// whisker of the rise share's 95% interval ends, and that a chart without
// counts has no bar. Expectations come from the counts and WilsonInterval
// alone, placed on the plot's rectangle: 0% at its bottom, 100% at its top,
// weekday k centred in the k-th fifth of its width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart_palette.h"
#include "query/weekday_counts.h"
#include "query/weekday_statistics.h"

namespace dalvex::testing_support {

// Reads the colour of the pixel at (x, y).
using PixelReader = std::function<ChartColour(int x, int y)>;

// The plot's rectangle, in the coordinates the reader takes.
struct PlotPixels {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double Height() const { return bottom - top; }
  double SlotWidth() const { return (right - left) / 5; }
  double Centre(int index) const { return left + SlotWidth() * (index + 0.5); }
  double ShareY(double share) const { return bottom - share * Height(); }
};

struct ChartCase {
  const char* name;
  WeekdayTallies tallies;
};

// Counts that put the boundary and the whisker at the plot's edges (0%,
// 100%), in its middle, near it, and leave weekdays without days.
inline std::vector<ChartCase> ChartCases() {
  return {
      {"mixed shares with a weekday without days", {{{30, 10}, {0, 12}, {9, 0}, {0, 0}, {1, 1}}}},
      {"many days near the middle", {{{500, 499}, {1, 3}, {250, 750}, {7, 0}, {0, 1}}}},
      {"one or three days", {{{1, 0}, {0, 1}, {2, 1}, {1, 2}, {0, 0}}}},
      {"no weekday has days", {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
  };
}

inline bool Near(ChartColour a, ChartColour b, int tolerance = 24) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

inline std::string Describe(ChartColour colour) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

// Runs of consecutive rows from `fromY` to `toY` (inclusive) whose pixel in
// column `x` passes `match`, as [first, last] pairs.
inline std::vector<std::pair<int, int>> Runs(const PixelReader& read, int x, int fromY, int toY,
                                             const std::function<bool(ChartColour)>& match) {
  std::vector<std::pair<int, int>> runs;
  for (int y = fromY; y <= toY; ++y) {
    if (!match(read(x, y))) continue;
    if (!runs.empty() && runs.back().second == y - 1) {
      runs.back().second = y;
    } else {
      runs.push_back({y, y});
    }
  }
  return runs;
}

inline double DistanceToRun(double y, std::pair<int, int> run) {
  return std::abs(y -
                  std::clamp(y, static_cast<double>(run.first), static_cast<double>(run.second)));
}

// Each weekday's bar, whisker and the 50% line as the tallies say.
inline void ExpectChartShowsTallies(const PixelReader& read, const PlotPixels& plot,
                                    const WeekdayTallies& tallies) {
  const int top = static_cast<int>(std::lround(plot.top));
  const int bottom = static_cast<int>(std::lround(plot.bottom));
  const auto isRise = [](ChartColour c) { return Near(c, kRiseColour); };
  const auto isFall = [](ChartColour c) { return Near(c, kFallColour); };
  const auto isInk = [](ChartColour c) { return Near(c, kInkColour); };
  bool anyDays = false;

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "weekday " << i + 1);
    const WeekdayTally& tally = tallies[static_cast<std::size_t>(i)];
    const std::int64_t days = std::int64_t{tally.rises} + tally.falls;
    const int centre = static_cast<int>(std::lround(plot.Centre(i)));
    // A column inside the bar but clear of the whisker and its caps.
    const int barColumn = static_cast<int>(std::lround(plot.Centre(i) - 0.15 * plot.SlotWidth()));
    // A column through the caps only: beside the whisker's line.
    const int capColumn = centre + 3;
    const auto rises = Runs(read, barColumn, top - 3, bottom + 3, isRise);
    const auto falls = Runs(read, barColumn, top - 3, bottom + 3, isFall);
    const auto capInk = Runs(read, capColumn, top - 3, bottom + 3, isInk);
    const double axisY = plot.bottom;

    if (days == 0) {
      EXPECT_TRUE(rises.empty()) << "a red part without days";
      EXPECT_TRUE(falls.empty()) << "a green part without days";
      for (const auto& run : capInk) {
        EXPECT_LE(DistanceToRun(axisY, run), 2)
            << "a whisker cap without days, rows " << run.first << "-" << run.second;
      }
      continue;
    }
    anyDays = true;
    const double share = static_cast<double>(tally.rises) / static_cast<double>(days);
    const double boundary = plot.ShareY(share);
    // The rise part reaches from the boundary down to the axis, the fall part
    // from the plot's top down to the boundary, each in one piece (the dashed
    // 50% line may cross either).
    if (tally.rises > 0) {
      ASSERT_FALSE(rises.empty()) << "no red part";
      EXPECT_NEAR(rises.front().first, boundary, 2) << "top of the red part";
      EXPECT_NEAR(rises.back().second + 1, plot.bottom, 2) << "bottom of the red part";
    } else {
      EXPECT_TRUE(rises.empty()) << "a red part at 0%";
    }
    if (tally.falls > 0) {
      ASSERT_FALSE(falls.empty()) << "no green part";
      EXPECT_NEAR(falls.front().first, plot.top, 2) << "top of the green part";
      EXPECT_NEAR(falls.back().second + 1, boundary, 2) << "bottom of the green part";
    } else {
      EXPECT_TRUE(falls.empty()) << "a green part at 100%";
    }
    int coloured = 0;
    for (int y = top + 2; y <= bottom - 2; ++y)
      coloured += isRise(read(barColumn, y)) || isFall(read(barColumn, y));
    EXPECT_GE(coloured, (bottom - 2) - (top + 2) + 1 - 3) << "the bar has gaps";

    // The whisker: caps at the interval's ends, a line between them.
    const ShareInterval interval = WilsonInterval(tally.rises, days);
    const double highY = plot.ShareY(interval.high);
    const double lowY = plot.ShareY(interval.low);
    for (const double y : {highY, lowY}) {
      const bool found = std::any_of(capInk.begin(), capInk.end(),
                                     [&](const auto& run) { return DistanceToRun(y, run) <= 2; });
      EXPECT_TRUE(found) << "no whisker cap near row " << y;
    }
    for (const auto& run : capInk) {
      const double nearest = std::min(
          {DistanceToRun(highY, run), DistanceToRun(lowY, run), DistanceToRun(axisY, run)});
      EXPECT_LE(nearest, 2) << "ink at rows " << run.first << "-" << run.second
                            << " is neither a cap nor the axis";
    }
    for (int y = static_cast<int>(std::ceil(highY)) + 3; y <= static_cast<int>(lowY) - 3; ++y) {
      const bool ink =
          isInk(read(centre - 1, y)) || isInk(read(centre, y)) || isInk(read(centre + 1, y));
      if (!ink) {
        ADD_FAILURE() << "the whisker's line is missing at row " << y << ": "
                      << Describe(read(centre, y));
        break;
      }
    }
  }

  // The dashed 50% line across the plot, only when some weekday has days.
  int dashed = 0;
  const int half = static_cast<int>(std::lround(plot.ShareY(0.5)));
  const int left = static_cast<int>(std::lround(plot.left)) + 2;
  const int right = static_cast<int>(std::lround(plot.right)) - 2;
  for (int x = left; x <= right; ++x) {
    bool grey = false;
    for (int y = half - 1; y <= half + 1; ++y) grey = grey || Near(read(x, y), kHalfLineColour, 16);
    dashed += grey;
  }
  if (anyDays) {
    EXPECT_GE(dashed, (right - left) * 2 / 5) << "no dashed 50% line";
  } else {
    // The grey note in the middle of an empty plot may cross the row; a line
    // would cross all of it.
    EXPECT_LT(dashed, (right - left) / 5) << "a 50% line without days";
  }
}

// No red or green pixel in the rectangle: no bar and no legend.
inline void ExpectNoBars(const PixelReader& read, int left, int top, int width, int height) {
  int coloured = 0;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const ChartColour c = read(x, y);
      coloured += Near(c, kRiseColour) || Near(c, kFallColour);
    }
  }
  EXPECT_EQ(coloured, 0) << "red or green pixels in a chart without result";
}

// The two axes: the vertical one down the plot's left edge and the
// horizontal one along its bottom, in ink.
inline void ExpectAxes(const PixelReader& read, const PlotPixels& plot) {
  const auto inkNear = [&](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (Near(read(x + dx, y + dy), kInkColour)) return true;
      }
    }
    return false;
  };
  const int x = static_cast<int>(std::lround(plot.left));
  const int y = static_cast<int>(std::lround(plot.bottom));
  for (double f : {0.1, 0.5, 0.9}) {
    EXPECT_TRUE(inkNear(x, static_cast<int>(std::lround(plot.top + f * plot.Height()))))
        << "vertical axis at " << f;
    EXPECT_TRUE(inkNear(static_cast<int>(std::lround(plot.left + f * (plot.right - plot.left))), y))
        << "horizontal axis at " << f;
  }
}

}  // namespace dalvex::testing_support
