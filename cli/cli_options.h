#pragma once
// The terminal program's command line:
//   dalvex-cli CODE... [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//              [--format table|csv|json] [--service URL] [--plot FILE]
//              [--proxy HOST:PORT] [--keep-trying]
// parsed with CLI11. --help and --version print and end the call.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plan/plan_answer.h"
#include "present/program_exit.h"

namespace dalvex {

enum class OutputFormat { kTable, kCsv, kJson };

// The format a --format value names ("table", "csv" or "json"; CLI11 lets
// no other through).
OutputFormat OutputFormatNamed(const std::string& name);
// A --service value without its trailing slashes, so paths can be appended.
std::string WithoutTrailingSlashes(std::string serviceBase);

// A --proxy value as "host:port" or "host" (an "http://" before it and a
// "/" after it are taken off); nothing when it names no proxy this program
// can use (another scheme, a bad host or port).
std::optional<std::string> ProxyAddress(std::string text);

struct CliOptions {
  std::vector<std::string> codes;  // UTF-8, as given, 1 to 6 characters each
  // The range. Neither given: since inception. Only one given: the other
  // bound is open, as when the window's other date box is left empty.
  std::string from;
  std::string to;
  OutputFormat format = OutputFormat::kTable;
  // Another host of the same service ("http://127.0.0.1:8080"), with no
  // trailing slash; empty for the real hosts.
  std::string serviceBase;
  // With several codes: go on asking after the service failed to answer at
  // the connection level for two codes in a row (otherwise the rest are
  // reported failed at once, with the same cause).
  bool keepTrying = false;
  // The proxy every request goes through ("host:port"); empty: the one the
  // environment names (http_proxy, https_proxy, no_proxy), or none.
  std::string proxy;
  // Also draw the funds' charts into this file (.svg, .png or .pdf); empty
  // for none.
  std::string plotPath;
  // The purchase plan tested over each fund's days.
  PlanOptions plan;

  bool HasRange() const { return !from.empty() || !to.empty(); }
};

struct ParsedCommandLine {
  std::optional<CliOptions> options;  // set when the query should run
  int exitCode = kExitOk;             // otherwise: after --help/--version, or kExitUsage
};

// "YYYY-MM-DD" naming a real calendar day (the window's example form).
bool IsIsoDateText(const std::string& text);

// Parses `argv` (argv[0] is the program's name). Help and version go to
// `out`; an error message and the usage go to `err`. Never throws.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);

}  // namespace dalvex
