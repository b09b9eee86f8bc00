/*
 * Keeps a weekday chart layout and the display made from it, and paints that display into a child
 * window. Create registers the window class and creates the window; WM_NCCREATE links the window
 * to this object through GWLP_USERDATA, and WM_NCDESTROY removes that link. ShowTallies and Clear
 * replace the layout and display together, then repaint at once. SetFont changes the face and
 * resolution used by later paints. Paint draws into a memory bitmap and copies it in one BitBlt,
 * or draws straight onto the screen context when no bitmap can be made.
 */
#include "app/win32/weekday_chart_control.h"

#include "present/chart_from_tallies.h"
#include "app/win32/chart_painter.h"

namespace dalvex {

namespace {

// The smallest text at 96 dots per inch (ChartFrame::minFontPixels).
constexpr int kMinFontPixels = 11;

}  // namespace

WeekdayChartControl::WeekdayChartControl()
    : layout_(AxesOnlyChart()), display_(DisplayChart(layout_)) {}

WeekdayChartControl::~WeekdayChartControl() {
  // The userdata is cleared first, so messages sent while the window is being destroyed find no
  // object and touch none of its members.
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool WeekdayChartControl::Create(HWND parent, int id, HINSTANCE instance) {
  // A second call keeps the existing window and reports success.
  if (window_ != nullptr) return true;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = nullptr;  // WM_PAINT covers every pixel
  windowClass.lpszClassName = kClassName;
  // The class may already be registered, for example by an earlier control; only other failures
  // end Create.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  // WM_NCCREATE stores the control's handle in window_.
  CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  // window_ is set only if WM_NCCREATE ran, so a null here means creation failed.
  return window_ != nullptr;
}

void WeekdayChartControl::SetFont(const std::wstring& face, UINT dpi) {
  fontFace_ = face;
  dpi_ = dpi;
  Repaint();
}

void WeekdayChartControl::ShowTallies(const WeekdayTallies& tallies) {
  layout_ = ChartOfTallies(tallies);
  display_ = DisplayChart(layout_);
  showsResult_ = true;
  Repaint();
}

void WeekdayChartControl::Clear() {
  layout_ = AxesOnlyChart();
  display_ = DisplayChart(layout_);
  showsResult_ = false;
  Repaint();
}

void WeekdayChartControl::Repaint() {
  if (window_ == nullptr) return;
  InvalidateRect(window_, nullptr, FALSE);
  // Painted now: the query may block on the network before messages are
  // handled again.
  UpdateWindow(window_);
}

void WeekdayChartControl::Paint(HDC dc, const RECT& client) const {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // A control of no size, as it is right after Create, paints nothing.
  if (width <= 0 || height <= 0) return;
  ChartFrame frame;
  frame.width = width;
  frame.height = height;
  // At 144 dots per inch this is MulDiv(11, 144, 96): 16.5, rounded to 17 pixels.
  frame.minFontPixels = MulDiv(kMinFontPixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);

  // Drawn into a bitmap first, then copied in one go.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (bitmap == nullptr) {
    if (memory != nullptr) DeleteDC(memory);
    PaintChart(dc, frame, display_, fontFace_);
    return;
  }
  // The old bitmap goes back into the memory context before the new one is deleted, because GDI
  // will not delete a bitmap that is still selected.
  HGDIOBJ old = SelectObject(memory, bitmap);
  PaintChart(memory, frame, display_, fontFace_);
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

LRESULT CALLBACK WeekdayChartControl::Procedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  // Until WM_NCCREATE stores the pointer, the userdata is zero, so self is null for the earliest
  // messages.
  auto* self = reinterpret_cast<WeekdayChartControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      self = static_cast<WeekdayChartControl*>(
          reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      if (self != nullptr) self->window_ = window;
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (self != nullptr) self->window_ = nullptr;
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc != nullptr && self != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        self->Paint(dc, client);
      }
      EndPaint(window, &paint);
      return 0;
    }
    // WM_PRINTCLIENT carries its device context in wParam and gets the same painting as WM_PAINT.
    case WM_PRINTCLIENT:
      if (self != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        self->Paint(reinterpret_cast<HDC>(wParam), client);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace dalvex
