#pragma once
// The colours of the weekday chart, shared by every renderer so the chart
// looks the same in each front end.

#include <cstdint>

namespace dalvex {

struct ChartColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const ChartColour&) const = default;
};

// Rises red and falls green, as the fund pages and the window mark them.
inline constexpr ChartColour kRiseColour{0xd6, 0x27, 0x28};
inline constexpr ChartColour kFallColour{0x2c, 0xa0, 0x2c};
inline constexpr ChartColour kInkColour{0x20, 0x20, 0x20};        // axes, whiskers, text
inline constexpr ChartColour kHalfLineColour{0x60, 0x60, 0x60};   // the 50% line
inline constexpr ChartColour kPaperColour{0xff, 0xff, 0xff};      // the background
inline constexpr ChartColour kHistogramColour{0x4c, 0x72, 0xb0};  // the p-values' bins

}  // namespace dalvex
