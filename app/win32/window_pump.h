#pragma once
// The window's message handling outside the main loop, and the main loop.
//
// The event pump the window installs for the lower layers (PumpEvents)
// handles the messages that are already waiting (PeekMessage), never waits
// for new ones, and runs their handlers inside the call, so a click on "查询"
// starts a nested query right there. A WM_QUIT it meets is put back for the
// main loop and ends the pump.
//
// If one of those messages closed the window, the program ends before the
// pump returns: the query that pumped never resumes, makes no further request
// and writes no label. Ending here is sound because nothing is saved and
// nothing is open but transfers the operating system reclaims.

namespace dalvex {

class MainWindow;

void PumpWindowMessages(MainWindow& window);

// Installs PumpWindowMessages for `window` as the program's event pump.
void InstallWindowEventPump(MainWindow& window);

// Runs the message loop until WM_QUIT; returns its exit code.
int RunMessageLoop(MainWindow& window);

}  // namespace dalvex
