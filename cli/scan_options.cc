/*
 * Turns the scan subcommand's arguments into ScanOptions in three stages. AddScanOptions binds
 * each flag to a field of ScanArguments, with CLI11's range and membership checks.
 * CheckScanArguments then tests what those checks cannot: the dates and their order, the exclusive
 * store flags, the service's scheme, the proxy and the codes file. ParseScanCommandLine finally
 * converts the few raw values that ScanOptions holds in another form. A failure at any stage
 * writes one message to err and returns exit code kExitUsage with no options; --help writes the
 * help to out and returns no options with the default exit code.
 */
#include "cli/scan_options.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "scan/fund_listing.h"

namespace dalvex {

namespace {

// Reads the whole file as bytes and leaves splitting and checking the codes to ReadCodesText. A
// file that cannot be opened gives an empty list with a kCannotRead failure. Any error from
// parsing gets "--codes" and the path put in front of its detail, so the message names the file.
CodesRead ReadCodesFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return {{}, Failure(FileErrorKind::kCannotRead, "--codes " + path + ": cannot be read")};
  std::ostringstream text;
  text << file.rdbuf();
  CodesRead read = ReadCodesText(text.str());
  if (!read.error.ok()) read.error.detail = "--codes " + path + ": " + read.error.detail;
  return read;
}

// The command line as CLI11 reads it, before it is checked and turned into
// ScanOptions.
struct ScanArguments {
  ScanOptions options;
  // Kept as text so CLI::IsMember can check it; OutputFormatNamed turns it into the enum only
  // after every check has passed.
  std::string format = "table";
  // Empty means no --codes; the file is read only in CheckScanArguments, after CLI11 has accepted
  // the line.
  std::string codesFile;
  // A negative value is the "not given" mark: the --max-age range starts at 0, so only an absent
  // flag leaves -1, and then maxAgeDays stays unset.
  double maxAge = -1;
  // Zero when --limit is absent, because the check accepts only 1 or more; zero then reaches
  // ScanOptions::limit, where it means every fund.
  std::int64_t limit = 0;
};

// Flags that are not given leave the field's ScanOptions default in place, because most options
// write straight into arguments.options.
void AddScanOptions(CLI::App& app, ScanArguments& arguments) {
  ScanOptions& options = arguments.options;
  app.add_option("--type", options.type,
                 "Only funds of this type, e.g. 指数型-股票, or its first part, e.g. 指数型")
      ->type_name("TEXT");
  app.add_option("--codes", arguments.codesFile, "Only the codes in FILE, one a line")
      ->type_name("FILE");
  app.add_option("--limit", arguments.limit, "At most N funds (1 or more)")
      ->type_name("N")
      ->check(CLI::Range(std::int64_t{1}, std::numeric_limits<std::int64_t>::max(),
                         "a number of funds, 1 or more"));
  app.add_option("--from", options.from, "First day of the range")->type_name("YYYY-MM-DD");
  app.add_option("--to", options.to, "Last day of the range")->type_name("YYYY-MM-DD");
  app.add_option("--format", arguments.format, "Output: table (default), csv or json")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  app.add_option("--fdr", options.fdr, "False discovery rate of a weekday effect (default 0.05)")
      ->type_name("Q")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--min-days", options.minimumDays,
                 "Fewer counted days than this: too short to test (default 100)")
      ->type_name("N")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40));
  app.add_option("--jobs", options.jobs, "Requests in flight, 1 to 16 (default 4)")
      ->type_name("N")
      ->check(CLI::Range(1, 16));
  app.add_option("--rate", options.rate, "Requests a second overall, 0 for no cap (default 5)")
      ->type_name("R")
      ->check(CLI::Range(0.0, 1000.0));
  app.add_option("--service", options.serviceBase,
                 "Another host of the same fund-data service, e.g. http://127.0.0.1:8080")
      ->type_name("URL");
  app.add_option("--proxy", options.proxy,
                 "Send every request through this HTTP proxy (default: the environment's)")
      ->type_name("HOST:PORT");
  app.add_flag("--keep-trying", options.keepTrying,
               "Go on asking after two requests in a row found no server or stalled");
  app.add_option("--store", options.storePath,
                 "The history store (default $XDG_CACHE_HOME/dalvex/history.sqlite)")
      ->type_name("PATH");
  app.add_flag("--no-store", options.noStore, "Keep no history: ask for every fund");
  app.add_flag("--refresh", options.refresh, "Ask for every fund even when it is stored");
  app.add_option("--max-age", arguments.maxAge,
                 "Count from the store what was fetched less than DAYS ago, newer days or not")
      ->type_name("DAYS")
      ->check(CLI::Range(0.0, 100000.0));
  app.add_flag("--progress", options.progress, "A progress line even when not on a terminal");
  app.add_option("--plot", options.plotPath,
                 "Also draw the pooled weekdays and the p-values' histogram into FILE: "
                 ".svg, .png or .pdf")
      ->type_name("FILE");
  app.footer(
      "Exit status: 0 every fund chosen was counted, or is a money fund or too short;\n"
      "2 bad arguments or an unusable store; 3 the fund list or some funds failed;\n"
      "130 interrupted (what was counted is printed, what was fetched is stored).");
}

// What CLI11's own checks leave open, checked together: "" or what is wrong.
// Reads the codes file and settles the proxy's address.
std::string CheckScanArguments(ScanArguments& arguments) {
  ScanOptions& options = arguments.options;
  // An empty date is allowed and leaves that end of the range open.
  for (const std::string* date : {&options.from, &options.to}) {
    if (!date->empty() && !IsIsoDateText(*date)) {
      return "not a date of the form YYYY-MM-DD: " + *date;
    }
  }
  // Comparing the text orders dates correctly only because both passed the fixed YYYY-MM-DD form
  // above, e.g. "2023-09-30" < "2023-10-01".
  if (!options.from.empty() && !options.to.empty() && options.from > options.to) {
    return "--from " + options.from + " is after --to " + options.to;
  }
  if (options.noStore && !options.storePath.empty()) {
    return "--store and --no-store exclude each other";
  }
  // rfind with position 0 only tests whether the address starts with the scheme.
  if (!options.serviceBase.empty() && options.serviceBase.rfind("http://", 0) != 0 &&
      options.serviceBase.rfind("https://", 0) != 0) {
    return "not an http:// or https:// address: " + options.serviceBase;
  }
  if (!options.proxy.empty()) {
    const std::optional<std::string> proxy = ProxyAddress(options.proxy);
    if (!proxy) return "--proxy " + options.proxy + ": not an HTTP proxy as HOST:PORT";
    // The proxy is replaced by the address ProxyAddress settles on, so later code sees only that
    // form.
    options.proxy = *proxy;
  }
  // The file is read last, only once every cheaper check has passed.
  if (!arguments.codesFile.empty()) {
    CodesRead read = ReadCodesFile(arguments.codesFile);
    if (!read.error.ok()) return read.error.detail;
    // codes is set only when --codes was given, so an unset filter stays distinct from any list
    // read from a file.
    options.codes = std::move(read.codes);
  }
  return "";
}

}  // namespace

ParsedScanLine ParseScanCommandLine(int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
  ParsedScanLine parsed;
  ScanArguments arguments;
  // The outer try turns any other std::exception thrown while the app is built or the arguments
  // are checked into a usage failure, so the call itself never throws.
  try {
    CLI::App app(
        "Scans many funds of the fund list at once: each fund's weekday tallies and\n"
        "chi-square test, the false discovery rate over all of them, and the whole\n"
        "market's days pooled per weekday.",
        "dalvex-cli scan");
    AddScanOptions(app, arguments);
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      out << app.help();
      return parsed;
    } catch (const CLI::ParseError& error) {
      // Other parse errors write CLI11's message and then the full help to err.
      err << "dalvex-cli scan: " << error.what() << "\n\n" << app.help();
      parsed.exitCode = kExitUsage;
      return parsed;
    }
    const std::string wrong = CheckScanArguments(arguments);
    if (!wrong.empty()) {
      err << "dalvex-cli scan: " << wrong << "\n";
      parsed.exitCode = kExitUsage;
      return parsed;
    }
  } catch (const std::exception& error) {
    err << "dalvex-cli scan: " << error.what() << "\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }
  ScanOptions options = std::move(arguments.options);
  // maxAgeDays is set only when --max-age was given (see the -1 mark).
  if (arguments.maxAge >= 0) options.maxAgeDays = arguments.maxAge;
  options.limit = static_cast<std::size_t>(arguments.limit);
  // Applied after CheckScanArguments has checked the scheme of the text as it was typed.
  options.serviceBase = WithoutTrailingSlashes(std::move(options.serviceBase));
  options.format = OutputFormatNamed(arguments.format);
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace dalvex
