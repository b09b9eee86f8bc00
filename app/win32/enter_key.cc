#include "app/win32/enter_key.h"

// After windows.h, which declares the types it uses.
#include <commctrl.h>

namespace dalvex {

namespace {

// Identifies this subclass among any others the box may have.
constexpr UINT_PTR kSubclassId = 0x454E5452;  // "ENTR"

// A key message's previous-state bit: set on the repeats of a held key.
constexpr LPARAM kRepeatBit = LPARAM{1} << 30;

bool IsEnter(const MSG& message) {
  return (message.message == WM_KEYDOWN || message.message == WM_CHAR) &&
         message.wParam == VK_RETURN;
}

LRESULT CALLBACK EnterProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR data) {
  switch (message) {
    case WM_GETDLGCODE:
      // The dialog manager asks with the message it is about to handle.
      if (lParam != 0 && IsEnter(*reinterpret_cast<const MSG*>(lParam))) {
        return DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTMESSAGE;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        if ((lParam & kRepeatBit) == 0) {
          HWND button = reinterpret_cast<HWND>(data);
          HWND parent = GetParent(button);
          if (parent != nullptr) {
            PostMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
          }
        }
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == VK_RETURN) return 0;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, EnterProcedure, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

bool ClickOnEnter(HWND edit, HWND button) {
  if (edit == nullptr || button == nullptr) return false;
  return SetWindowSubclass(edit, EnterProcedure, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(button)) != FALSE;
}

}  // namespace dalvex
