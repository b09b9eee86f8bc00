#pragma once
// `dalvex-cli scan`: the fund list once, then every chosen fund's whole
// history, fetched by --jobs workers through one shared gate (at most --rate
// requests a second, a throttled answer slows them all), each fund counted
// as it arrives and its days dropped, and the results with the false
// discovery rate over all funds at the end. Ctrl-C stops the workers
// between funds: what was counted is printed, and the exit code is 130.

#include "cli/run_cli.h"

namespace dalvex {

// `argv[0]` is "scan". Never throws.
int RunScan(int argc, const char* const* argv, const CliStreams& streams);

}  // namespace dalvex
