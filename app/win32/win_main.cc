// Dalvex on Windows: one window that shows on which weekdays a fund's net
// value tends to rise and on which it tends to fall.

#include <windows.h>
// After windows.h, which declares the types it uses.
#include <commctrl.h>

#include "app/floating_point.h"
#include "app/win32/command_line.h"
#include "app/win32/main_window.h"
#include "app/win32/program_service.h"
#include "app/win32/window_pump.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "query/query_session.h"
#include "text/pump_events.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace dalvex;
  if (const auto answer = AnswerArguments(ProcessArguments())) {
    Deliver(*answer);
    return answer->exitStatus;
  }

  // The controls of common controls 6 (the manifest asks for them).
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  UseDefaultFloatingPointMasked();

  MainWindow window(instance);
  if (!window.Create()) return 1;
  // Start-up reads nothing and fetches nothing: the first request is made by
  // the first click on "查询".
  QuerySession session;
  session.service = ProgramFundService();
  window.onQuery = [&window, &session] { QueryFund(window, session); };
  InstallWindowEventPump(window);
  window.Show(showCommand);

  const int status = RunMessageLoop(window);
  InstallEventPump(nullptr);
  return status;
}
