// dalvex-cli: the weekday rise and fall of Chinese funds' net values in the
// terminal, as a table, CSV or JSON.

#include <iostream>

#include "cli/run_cli.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  using namespace dalvex;
  std::ios::sync_with_stdio(false);
  return RunCli(argc, argv, CliStreams{std::cout, std::cerr, StandardErrorIsTerminal()});
}
