#pragma once
// The picture of the mouse pointer an X server shows now (XFixes): size, hot
// spot and pixels. Window tests compare two of them to see the busy pointer
// come and go, in the native window and in the Windows program under Wine.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <vector>

namespace dalvex::testing_support {

struct PointerImage {
  int width = 0;
  int height = 0;
  int xhot = 0;
  int yhot = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const PointerImage&) const = default;
};

// Empty when the server cannot tell.
inline PointerImage ReadPointerImage(Display* display) {
  PointerImage image;
  if (display == nullptr) return image;
  XSync(display, False);
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  if (cursor == nullptr) return image;
  image.width = cursor->width;
  image.height = cursor->height;
  image.xhot = cursor->xhot;
  image.yhot = cursor->yhot;
  image.pixels.assign(cursor->pixels, cursor->pixels + cursor->width * cursor->height);
  XFree(cursor);
  return image;
}

}  // namespace dalvex::testing_support
