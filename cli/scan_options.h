#pragma once
// The market scan's command line:
//   dalvex-cli scan [--type TEXT] [--codes FILE] [--limit N]
//                   [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--format table|csv|json]
//                   [--fdr Q] [--min-days N] [--jobs N] [--rate R] [--service URL]
//                   [--store PATH | --no-store] [--refresh] [--max-age DAYS] [--progress]
//                   [--plot FILE]
// parsed with CLI11 (argv[0] is "scan"). --help prints and ends the call.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace dalvex {

struct ScanOptions {
  std::string type;                               // the list's type field, or its first part
  std::optional<std::vector<std::string>> codes;  // from --codes FILE
  std::size_t limit = 0;                          // 0: every fund chosen
  std::string from, to;                           // the range, as for single funds
  OutputFormat format = OutputFormat::kTable;
  double fdr = 0.05;
  std::int64_t minimumDays = 100;  // counted days below this: too short to test
  int jobs = 4;                    // requests in flight, 1 to 16
  double rate = 5.0;               // requests a second overall; 0: no cap
  std::string serviceBase;
  std::string proxy;        // as for single funds: "host:port", empty for the environment's
  bool keepTrying = false;  // go on asking a service that stopped answering
  std::string storePath;    // empty: the default place
  bool noStore = false;
  bool refresh = false;  // ask for every fund, stored or not
  // Instead of the newest-day rule: what was fetched less than this many
  // days ago counts from the store.
  std::optional<double> maxAgeDays;
  bool progress = false;  // a progress line even off a terminal
  // Also draw the pooled weekdays and the p-values' histogram into this
  // file (.svg, .png or .pdf); empty for none.
  std::string plotPath;
};

struct ParsedScanLine {
  std::optional<ScanOptions> options;
  int exitCode = kExitOk;
};

ParsedScanLine ParseScanCommandLine(int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

}  // namespace dalvex
