#pragma once
// The whole terminal program as a function: parse the command line, query
// every code with one session (so the fund list is downloaded once), print
// the results in the chosen format, tell each fund's trouble on standard
// error, and return the exit code. main() only supplies the real streams.

#include <ostream>

namespace dalvex {

struct CliStreams {
  std::ostream& out;          // the results
  std::ostream& err;          // errors, and the progress bar when drawProgress
  bool drawProgress = false;  // true only when standard error is a terminal
};

// Never throws; returns one of the codes in cli/exit_code.h.
int RunCli(int argc, const char* const* argv, const CliStreams& streams);

}  // namespace dalvex
