// Dalvex: one window that shows on which weekdays a fund's net value tends to
// rise and on which it tends to fall.

#include <FL/Fl.H>

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/floating_point.h"
#include "app/main_window.h"
#include "app/toolkit_setup.h"
#include "app/window_pump.h"
#include "dalvex_version.h"
#include "present/form_query.h"
#include "present/program_exit.h"
#include "query/query_fund.h"
#include "text/pump_events.h"

namespace dalvex {
namespace {

// Reads the command line, which holds nothing but --help or --version: prints
// what they ask for and returns kExitOk, or a short usage error and returns
// kExitUsage.
// Returns -1 when there is nothing on the command line, and the window opens.
// None of this needs a display.
int ReadCommandLine(int argc, char** argv) {
  CLI::App app{
      "Dalvex shows, for a Chinese fund and Monday to Friday, the percentage of days on which\n"
      "its net value rose and fell. Type a fund code in the window and press \"查询\".",
      "dalvex"};
  app.set_help_flag("--help", "Print this help and exit")->disable_flag_override();
  app.set_version_flag("--version", std::string("dalvex ") + kVersion, "Print the version and exit")
      ->disable_flag_override();
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& request) {
    return app.exit(request);  // --help or --version, printed to standard output
  } catch (const CLI::ParseError& error) {
    std::cerr << "dalvex: " << error.what() << "\nRun 'dalvex --help' for the options.\n";
    return kExitUsage;
  }
  return -1;
}

}  // namespace
}  // namespace dalvex

int main(int argc, char** argv) {
  using namespace dalvex;
  if (const int status = ReadCommandLine(argc, argv); status >= 0) return status;

  InitialiseToolkit();

  UseDefaultFloatingPointMasked();

  MainWindow window;
  // Start-up reads nothing and fetches nothing: the first request is made by
  // the first click on "查询".
  QuerySession session;
  window.onQuery = [&window, &session] { QueryFund(window, session); };
  InstallWindowEventPump(window);
  window.Show();

  const int status = Fl::run();
  InstallEventPump(nullptr);
  return status;
}
