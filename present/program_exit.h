#pragma once
// The exit codes of the programs over the query: the window (which only
// ever ends with kExitOk or, for a bad command line, kExitUsage) and the
// terminal program, which uses them all (cli/exit_code.h).

namespace dalvex {

enum ExitCode : int {
  kExitOk = 0,             // every fund was queried and counted whole
  kExitFailure = 1,        // the output could not be written (a full disk), or an unexpected error
  kExitUsage = 2,          // bad arguments: usage printed, nothing fetched
  kExitRequestFailed = 3,  // a request failed, or the count is partial
  kExitNoData = 4,         // a code not in the fund list, no rows in the range, a money fund
  kExitInterrupted = 130,  // the market scan stopped by Ctrl-C (128 + SIGINT, as shells do)
};

}  // namespace dalvex
