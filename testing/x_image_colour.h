#pragma once
// The colour of one pixel of an image read back from the X server, for the
// tests that look at what a window shows (an FLTK window, or the Windows
// program's window under Wine).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "chart/chart_palette.h"

namespace dalvex::testing_support {

// One channel of `pixel` scaled to 0..255 from its mask.
inline std::uint8_t ChannelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The colour at (x, y) of `image`; black outside it or without an image.
inline ChartColour ColourAt(XImage* image, int x, int y) {
  if (image == nullptr || x < 0 || y < 0 || x >= image->width || y >= image->height) return {};
  const unsigned long pixel = XGetPixel(image, x, y);
  return {ChannelOf(pixel, image->red_mask), ChannelOf(pixel, image->green_mask),
          ChannelOf(pixel, image->blue_mask)};
}

}  // namespace dalvex::testing_support
