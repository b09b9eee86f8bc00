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
#include "testing/x_image_colour.h"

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
  ChartColour At(int x, int y) const { return ColourAt(image_, x, y); }

  PixelReader Reader() const {
    return [this](int x, int y) { return At(x, y); };
  }

 private:
  XImage* image_ = nullptr;
};

}  // namespace dalvex::testing_support
