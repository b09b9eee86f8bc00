#pragma once
// The pixels of a shown FLTK window as the X server holds them, read back
// with XGetImage: what a person would see of the window.

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

#include "chart/chart_palette.h"
#include "testing/chart_pixel_checks.h"

namespace dalvex::testing_support {

class WindowPixels {
 public:
  // Reads the whole window now; everything drawn so far must be flushed.
  explicit WindowPixels(Fl_Window& window) {
    Fl::flush();
    XSync(fl_display, False);
    image_ = XGetImage(fl_display, fl_xid(&window), 0, 0, static_cast<unsigned>(window.w()),
                       static_cast<unsigned>(window.h()), AllPlanes, ZPixmap);
  }
  ~WindowPixels() {
    if (image_ != nullptr) XDestroyImage(image_);
  }
  WindowPixels(const WindowPixels&) = delete;
  WindowPixels& operator=(const WindowPixels&) = delete;

  bool valid() const { return image_ != nullptr; }

  // The colour at (x, y) in window coordinates; black outside the window.
  ChartColour At(int x, int y) const {
    if (image_ == nullptr || x < 0 || y < 0 || x >= image_->width || y >= image_->height) {
      return {};
    }
    const unsigned long pixel = XGetPixel(image_, x, y);
    return {Channel(pixel, image_->red_mask), Channel(pixel, image_->green_mask),
            Channel(pixel, image_->blue_mask)};
  }

  PixelReader Reader() const {
    return [this](int x, int y) { return At(x, y); };
  }

 private:
  // One channel scaled to 0..255 from its mask.
  static std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
  }

  XImage* image_ = nullptr;
};

}  // namespace dalvex::testing_support
