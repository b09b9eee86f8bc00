/*
 * Parses the terminal program's command line with CLI11 and settles the result into CliOptions.
 * ParseCommandLine has AddOptions declare every option with its per-value validator, parses, then
 * runs CheckOptions for the rules that span options or change a value. Only then does it trim the
 * service address and map the format name. Help, version, a parse error and a failed check each
 * return early with no options, so the caller runs a query only when options is set.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>

#include "cli/exit_code.h"
#include "cli/plan_options.h"
#include "dalvex_version.h"

namespace dalvex {

OutputFormat OutputFormatNamed(const std::string& name) {
  // Any other name falls back to the table.
  return name == "csv"    ? OutputFormat::kCsv
         : name == "json" ? OutputFormat::kJson
                          : OutputFormat::kTable;
}

std::optional<std::string> ProxyAddress(std::string text) {
  if (text.rfind("http://", 0) == 0) text.erase(0, 7);
  if (!text.empty() && text.back() == '/') text.pop_back();
  // The last colon splits off the port; a host with no colon is accepted without a port.
  const std::size_t colon = text.rfind(':');
  const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
  // The host must have 1 to 253 characters, all letters, digits, '.', '-' or '_'.
  if (host.empty() || host.size() > 253) return std::nullopt;
  for (const char c : host) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    if (!fits) return std::nullopt;
  }
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    // At most 5 digits keeps the value well inside a long; "8080" gives 8080, while "0" and
    // "65536" are refused.
    if (port.empty() || port.size() > 5) return std::nullopt;
    long value = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
  }
  return text;
}

std::string WithoutTrailingSlashes(std::string serviceBase) {
  while (!serviceBase.empty() && serviceBase.back() == '/') serviceBase.pop_back();
  return serviceBase;
}

namespace {

// The window's code box takes at most 6 characters.
constexpr std::size_t kMaxCodeCharacters = 6;

std::size_t Utf8Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a three-byte Chinese
    // character counts as 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

bool IsIsoDateText(const std::string& text) {
  // The shape is checked first, so stoi below sees only digits and cannot throw.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const int year = std::stoi(text.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  const unsigned day = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  // ok() checks the calendar: it refuses month 13 and 2021-02-29, and it accepts 2020-02-29.
  return std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                     std::chrono::day(day))
      .ok();
}

namespace {

const CLI::Validator kDateValidator(
    [](std::string& text) {
      // A CLI11 validator returns an empty string to accept a value and otherwise the message to
      // show.
      return IsIsoDateText(text) ? std::string() : "not a date of the form YYYY-MM-DD: " + text;
    },
    "", "date");

const CLI::Validator kCodeValidator(
    [](std::string& text) {
      const std::size_t characters = Utf8Characters(text);
      if (characters >= 1 && characters <= kMaxCodeCharacters) return std::string();
      return "a fund code has 1 to 6 characters: \"" + text + "\"";
    },
    "", "code");

const CLI::Validator kServiceValidator(
    [](std::string& text) {
      // Only the scheme is checked here; the rest of the address is not.
      if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return std::string();
      return "not an http:// or https:// address: " + text;
    },
    "", "service");

void PrintUsageError(const CLI::App& app, const std::string& message, std::ostream& err) {
  // The message, a blank line, then the full help with its "Usage:" line.
  err << app.get_name() << ": " << message << "\n\n" << app.help();
}

// Declares the options into `options`, `format` and `plan`; returns the
// --plot option, whose presence without a name is checked after parsing.
CLI::Option* AddOptions(CLI::App& app, CliOptions& options, std::string& format,
                        PlanArguments& plan) {
  app.set_version_flag("--version", std::string("dalvex-cli ") + kVersion);
  app.add_option("CODE", options.codes, "Fund codes, e.g. 110020; several share one fund list")
      ->required()
      ->type_name("")
      ->check(kCodeValidator);
  app.add_option("--from", options.from,
                 "First day of the range; alone: from this day to the newest")
      ->type_name("YYYY-MM-DD")
      ->check(kDateValidator);
  app.add_option("--to", options.to, "Last day of the range; alone: from the first day to this one")
      ->type_name("YYYY-MM-DD")
      ->check(kDateValidator);
  app.add_option("--format", format, "Output: table (default), csv or json")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  app.add_option("--service", options.serviceBase,
                 "Another host of the same fund-data service, e.g. http://127.0.0.1:8080")
      ->type_name("URL")
      ->check(kServiceValidator);
  // The --plot option is kept so CheckOptions can tell it was given with an empty file name.
  CLI::Option* const plot =
      app.add_option("--plot", options.plotPath,
                     "Also draw each fund's chart into FILE: .svg, .png or .pdf")
          ->type_name("FILE");
  app.add_flag("--keep-trying", options.keepTrying,
               "Go on asking after two requests in a row found no server or stalled");
  app.add_option("--proxy", options.proxy,
                 "Send every request through this HTTP proxy (default: http_proxy, "
                 "https_proxy and no_proxy from the environment, else none)")
      ->type_name("HOST:PORT");
  // The plan's options go on the same app; SettlePlanOptions checks them after parsing.
  AddPlanOptions(app, plan);
  app.footer(
      "Exit status: 0 every fund counted; 2 bad arguments; 3 a request failed;\n"
      "4 a code not in the fund list, no rows in the range, or a money fund. With\n"
      "several codes the worst one counts, 3 before 4 before 0.\n\n"
      "dalvex-cli scan --help: the market scan over many funds at once.");
  return plot;
}

// What CLI11's own checks leave open: "" or what is wrong. Settles the
// proxy's address.
std::string CheckOptions(const CLI::Option& plot, const PlanArguments& plan, CliOptions& options) {
  if (plot.count() > 0 && options.plotPath.empty()) return "--plot needs a file name";
  // Both dates already passed the YYYY-MM-DD check, so comparing the strings is comparing the
  // days.
  if (!options.from.empty() && !options.to.empty() && options.from > options.to) {
    return "--from " + options.from + " is after --to " + options.to;
  }
  if (!options.proxy.empty()) {
    const std::optional<std::string> proxy = ProxyAddress(options.proxy);
    if (!proxy) return "--proxy " + options.proxy + ": not an HTTP proxy as HOST:PORT";
    // The normalised form replaces what was typed.
    options.proxy = *proxy;
  }
  // Last, the plan's own check decides: its message, or "".
  return SettlePlanOptions(plan, options.plan);
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
  ParsedCommandLine parsed;
  CliOptions options;
  // Stays "table" when --format is not given.
  std::string format = "table";
  PlanArguments plan;
  try {
    // Building the app and adding the options sit inside the outer try as well, so a throw from
    // either ends as a usage error.
    CLI::App app(
        "Shows, Monday to Friday, on how many days a fund's net value rose and fell, with\n"
        "the share of rising days, its spread, and whether the weekday matters at all.",
        "dalvex-cli");
    const CLI::Option* const plot = AddOptions(app, options, format, plan);
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      out << app.help();
      return parsed;
    } catch (const CLI::CallForAllHelp&) {
      out << app.help();
      return parsed;
    } catch (const CLI::CallForVersion& version) {
      out << version.what() << "\n";
      return parsed;
    } catch (const CLI::ParseError& error) {
      PrintUsageError(app, error.what(), err);
      parsed.exitCode = kExitUsage;
      return parsed;
    }
    const std::string wrong = CheckOptions(*plot, plan, options);
    if (!wrong.empty()) {
      PrintUsageError(app, wrong, err);
      parsed.exitCode = kExitUsage;
      return parsed;
    }
  } catch (const std::exception& error) {
    // Any other exception gets the usage exit code but no usage text.
    err << "dalvex-cli: " << error.what() << "\n";
    parsed.exitCode = kExitUsage;
    return parsed;
  }

  // Reached only after parsing and every check succeeded.
  options.serviceBase = WithoutTrailingSlashes(std::move(options.serviceBase));
  options.format = OutputFormatNamed(format);
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace dalvex
