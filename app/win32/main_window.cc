#include "app/win32/main_window.h"

#include <cstddef>
#include <string>

#include "app/busy_scope.h"
#include "app/win32/chinese_font.h"
#include "app/win32/enter_key.h"
#include "app/win32/resources.h"
#include "app/win32/window_text.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes.
namespace dalvex {

namespace {

// Font heights in pixels at 96 dots per inch. The captions are set a little
// smaller than the inputs: the form's caption boxes are narrow ("开始时间："
// has 56 pixels for five full-width characters).
constexpr int kCaptionPixels = 11;
constexpr int kInputPixels = 12;
constexpr int kNamePixels = 14;

// The controls' places and captions come from the form's table
// (present/form_layout.h, which also says what each control shows).

// Fixed layout: a caption, a close and a minimise button; no resizing border
// and no maximising.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Static text is drawn as it is: no "&" shortcut, whatever a fund's name holds.
constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
// One line, centred vertically, cut with "..." when too long.
constexpr DWORD kOneLineStyle = kStaticStyle | SS_LEFT | SS_CENTERIMAGE;
// Broken into lines at the box's width.
constexpr DWORD kWrappedStyle = kStaticStyle | SS_LEFT;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;

int Scale(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

void DeleteFontIfAny(HFONT font) {
  if (font != nullptr) DeleteObject(font);
}

std::wstring WindowTextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {}

MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  DeleteFontIfAny(fonts_.caption);
  DeleteFontIfAny(fonts_.input);
  DeleteFontIfAny(fonts_.name);
}

bool MainWindow::Create() {
  if (window_ != nullptr) return true;
  const auto iconSized = [this](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kAppIconId), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                         LR_DEFAULTCOLOR));
  };
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance_;
  windowClass.hIcon = iconSized(SM_CXICON, SM_CYICON);
  windowClass.hIconSm = iconSized(SM_CXSMICON, SM_CYSMICON);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }

  dpi_ = SystemDpi();
  RECT frame = {0, 0, Scale(kFormWindowWidth, dpi_), Scale(kFormWindowHeight, dpi_)};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  // WM_NCCREATE stores the window's handle in window_.
  CreateWindowExW(0, kClassName, L"Dalvex", kWindowStyle, kLeft, kTop, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, instance_, this);
  if (window_ == nullptr) return false;
  CreateControls();
  ApplyDpi(dpi_);
  return true;
}

void MainWindow::Show(int showCommand) {
  if (window_ == nullptr) return;
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

HWND MainWindow::AddControl(const wchar_t* className, const wchar_t* caption, DWORD style,
                            DWORD extendedStyle, int id) {
  // Created at no size: ApplyDpi gives every control its place.
  return CreateWindowExW(extendedStyle, className, caption, style, 0, 0, 0, 0, window_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
}

void MainWindow::CreateControls() {
  // Creation order is the order the controls are listed in and, for the
  // inputs, the tab order.
  resultLabels_[0] = AddControl(L"STATIC", L"", kOneLineStyle, 0, kFirstResultLabelId);
  int captionId = kFirstCaptionId;
  for (const FormCaption& caption : kFormCaptions) {
    // The date example is two lines high and breaks after "日期示例：".
    const DWORD style = caption.place.height > 24 ? kWrappedStyle : kOneLineStyle;
    AddControl(L"STATIC", WideFromUtf8(caption.utf8).c_str(), style, 0, captionId++);
  }
  for (std::size_t i = 1; i < resultLabels_.size(); ++i) {
    resultLabels_[i] =
        AddControl(L"STATIC", L"", kOneLineStyle, 0, kFirstResultLabelId + static_cast<int>(i));
  }

  codeBox_ = AddControl(L"EDIT", L"", kEditStyle, WS_EX_CLIENTEDGE, kCodeBoxId);
  // At most six characters, typed or pasted.
  SendMessageW(codeBox_, EM_LIMITTEXT, kFundCodeLength, 0);
  sinceInception_ =
      AddControl(L"BUTTON", WideFromUtf8(kSinceInceptionCaption).c_str(),
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, kSinceInceptionId);
  SendMessageW(sinceInception_, BM_SETCHECK, BST_CHECKED, 0);
  startBox_ = AddControl(L"EDIT", L"", kEditStyle, WS_EX_CLIENTEDGE, kStartBoxId);
  endBox_ = AddControl(L"EDIT", L"", kEditStyle, WS_EX_CLIENTEDGE, kEndBoxId);
  queryButton_ = AddControl(L"BUTTON", WideFromUtf8(kQueryButtonCaption).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, kQueryButtonId);
  // Enter in the code box or either date box runs the query as a click on
  // "查询" does.
  for (HWND box : {codeBox_, startBox_, endBox_}) ClickOnEnter(box, queryButton_);
  statusLine_ = AddControl(L"STATIC", L"", kWrappedStyle, 0, kStatusLineId);
  chart_.Create(window_, kChartId, instance_);
  planVerdict_ = AddControl(L"STATIC", L"", kOneLineStyle, 0, kPlanVerdictId);
  SetFocus(codeBox_);
}

void MainWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  const auto place = [dpi](HWND control, const FormPlace& at) {
    if (control == nullptr) return;
    SetWindowPos(control, nullptr, Scale(at.x, dpi), Scale(at.y, dpi), Scale(at.width, dpi),
                 Scale(at.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  for (std::size_t i = 0; i < resultLabels_.size(); ++i) {
    place(resultLabels_[i], kResultLabelPlaces[i]);
  }
  int captionId = kFirstCaptionId;
  for (const FormCaption& caption : kFormCaptions) {
    place(GetDlgItem(window_, captionId++), caption.place);
  }
  place(codeBox_, kCodeBoxPlace);
  place(sinceInception_, kSinceInceptionPlace);
  place(startBox_, kStartBoxPlace);
  place(endBox_, kEndBoxPlace);
  place(queryButton_, kQueryButtonPlace);
  place(statusLine_, kStatusLinePlace);
  place(chart_.handle(), kChartPlace);
  place(planVerdict_, kPlanVerdictPlace);
  ApplyFonts();
}

void MainWindow::ApplyFonts() {
  const Fonts old = fonts_;
  if (fontFace_.empty()) fontFace_ = ChineseFontFace();
  fonts_.caption = MakeChineseFont(fontFace_, kCaptionPixels, dpi_);
  fonts_.input = MakeChineseFont(fontFace_, kInputPixels, dpi_);
  fonts_.name = MakeChineseFont(fontFace_, kNamePixels, dpi_);
  const auto use = [](HWND control, HFONT font) {
    if (control != nullptr && font != nullptr) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
  };
  int captionId = kFirstCaptionId;
  for (std::size_t i = 0; i < std::size(kFormCaptions); ++i) {
    use(GetDlgItem(window_, captionId++), fonts_.caption);
  }
  use(resultLabels_[0], fonts_.name);
  for (std::size_t i = 1; i < resultLabels_.size(); ++i) use(resultLabels_[i], fonts_.input);
  for (HWND input : {codeBox_, sinceInception_, startBox_, endBox_, queryButton_}) {
    use(input, fonts_.input);
  }
  use(statusLine_, fonts_.caption);
  use(planVerdict_, fonts_.caption);
  chart_.SetFont(fontFace_, dpi_);
  // The controls now hold the new fonts.
  DeleteFontIfAny(old.caption);
  DeleteFontIfAny(old.input);
  DeleteFontIfAny(old.name);
}

Text MainWindow::ReadInput(InputBox box) {
  HWND control = BoxFor(box);
  if (control == nullptr || closed_) return Text();
  return FromWindowText(WindowTextOf(control));
}

bool MainWindow::IsSinceInceptionChecked() {
  if (sinceInception_ == nullptr || closed_) return false;
  return SendMessageW(sinceInception_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetLabel(ResultLabel label, const Text& text) {
  SetControlText(LabelFor(label), text);
}

void MainWindow::ClearResults() {
  FormView::ClearResults();
  if (closed_) return;
  chart_.Clear();
}

void MainWindow::ShowWeekdays(const WeekdayTallies& tallies) {
  FormView::ShowWeekdays(tallies);
  if (closed_) return;
  chart_.ShowTallies(tallies);
}

void MainWindow::ShowPlanVerdict(const std::string& utf8) {
  if (closed_ || planVerdict_ == nullptr) return;
  SetWindowTextW(planVerdict_, WideFromUtf8(utf8).c_str());
}

void MainWindow::UncheckSinceInception() {
  if (closed_ || sinceInception_ == nullptr) return;
  SendMessageW(sinceInception_, BM_SETCHECK, BST_UNCHECKED, 0);
}

void MainWindow::ShowStatus(const Text& text) {
  SetControlText(statusLine_, text);
  // Shown now: the query may block on the network before messages are
  // handled again.
  if (!closed_ && statusLine_ != nullptr) UpdateWindow(statusLine_);
}

void MainWindow::SetControlText(HWND control, const Text& text) {
  if (closed_ || control == nullptr) return;
  SetWindowTextW(control, ToWindowText(text).c_str());
}

namespace {

// Lets the control under the pointer choose the pointer again, as if the
// mouse had moved: the window answers with the busy pointer while a query
// runs, and the controls with their own otherwise.
void RefreshPointer(HWND window) {
  POINT at;
  if (!GetCursorPos(&at)) return;
  HWND under = WindowFromPoint(at);
  if (under == nullptr || (under != window && !IsChild(window, under))) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

}  // namespace

void MainWindow::RunQuery() {
  if (!onQuery) return;
  {
    BusyScope busy(busyDepth_);
    if (busyDepth_ == 1) RefreshPointer(window_);
    // A copy: the query may replace onQuery while it runs.
    const std::function<void()> query = onQuery;
    try {
      query();
    } catch (...) {
      // Nothing may unwind through the window procedure. The query procedure
      // reports no errors, so there is nothing to show either.
    }
  }
  if (busyDepth_ == 0 && !closed_) RefreshPointer(window_);
}

HWND MainWindow::BoxFor(InputBox box) const {
  switch (box) {
    case InputBox::编辑框1开始:
      return startBox_;
    case InputBox::编辑框1结束:
      return endBox_;
    case InputBox::编辑框_基金代码:
      break;
  }
  return codeBox_;
}

HWND MainWindow::LabelFor(ResultLabel label) const {
  const auto index = static_cast<std::size_t>(label);
  return resultLabels_[index < resultLabels_.size() ? index : 0];
}

void MainWindow::OnCommand(int id, int notification) {
  switch (id) {
    case kQueryButtonId:
      if (notification == BN_CLICKED) RunQuery();
      break;
    case kStartBoxId:
    case kEndBoxId:
      // Typed, deleted or pasted: the dates now count.
      if (notification == EN_CHANGE) UncheckSinceInception();
      break;
    default:
      break;
  }
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_SETCURSOR:
      if (busyDepth_ > 0 && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      // The system suggests the window's new frame on the other monitor.
      const RECT* frame = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, frame->left, frame->top, frame->right - frame->left,
                   frame->bottom - frame->top, SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyDpi(HIWORD(wParam));
      return 0;
    }
    case WM_CLOSE:
      closed_ = true;
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      closed_ = true;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self->codeBox_ = self->sinceInception_ = self->startBox_ = self->endBox_ = nullptr;
    self->queryButton_ = self->statusLine_ = self->planVerdict_ = nullptr;
    self->resultLabels_.fill(nullptr);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

}  // namespace dalvex
