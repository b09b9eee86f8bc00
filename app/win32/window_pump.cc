#include "app/win32/window_pump.h"

#include <windows.h>

#include <cstdlib>

#include "app/win32/main_window.h"
#include "text/pump_events.h"

namespace dalvex {

namespace {

// A pump returns even when handlers keep posting messages: what is left
// waits for the next pump or the main loop.
constexpr int kMostMessagesPerPump = 1000;

// Tab and the arrow keys move between the inputs as in a dialog.
void Deliver(MainWindow& window, MSG& message) {
  if (window.handle() != nullptr && IsDialogMessageW(window.handle(), &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

void PumpWindowMessages(MainWindow& window) {
  MSG message;
  for (int handled = 0; handled < kMostMessagesPerPump && !window.closed(); ++handled) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) break;
    if (message.message == WM_QUIT) {
      // The main loop ends the program on it.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    Deliver(window, message);
  }
  if (window.closed()) std::exit(0);
}

void InstallWindowEventPump(MainWindow& window) {
  InstallEventPump([&window] { PumpWindowMessages(window); });
}

int RunMessageLoop(MainWindow& window) {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) Deliver(window, message);
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}

}  // namespace dalvex
