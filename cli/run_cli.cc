#include "cli/run_cli.h"

#include <string_view>

#include <exception>
#include <memory>
#include <vector>

#include "cli/cli_options.h"
#include "cli/csv_output.h"
#include "cli/exit_code.h"
#include "cli/fund_report.h"
#include "cli/json_output.h"
#include "cli/plot_file.h"
#include "cli/plot_input.h"
#include "cli/plot_target.h"
#include "cli/progress_bar.h"
#include "cli/run_scan.h"
#include "cli/table_output.h"
#include "query/query_fund.h"
#include "query/query_progress.h"
#include "query/query_session.h"
#include "text/encoding.h"
#include "text/text_cut.h"

namespace dalvex {

namespace {

// The history pages' progress on the terminal's progress bar.
class BarProgress final : public QueryProgress {
 public:
  explicit BarProgress(ProgressBar& bar) : bar_(bar) {}
  void OnStep(const QueryStep& step) override {
    if (step.phase == QueryPhase::kHistoryPage) bar_.Show(step.page, step.pageCount);
  }

 private:
  ProgressBar& bar_;
};

// With both dates empty the query is "成立以来"; otherwise the dates are
// sent as typed, an empty one included, exactly as the window sends a box
// left empty.
FundQuery QueryOf(const std::string& code, const CliOptions& options) {
  FundQuery query;
  query.code = Utf8ToAnsi(code);
  QueryRange range;
  range.sinceInception = options.from.empty() && options.to.empty();
  range.start = Utf8ToAnsi(options.from);
  range.end = Utf8ToAnsi(options.to);
  query.range = [range] { return range; };
  return query;
}

FundReport QueryOne(const std::string& code, const CliOptions& options, QuerySession& session,
                    const CliStreams& streams) {
  std::unique_ptr<ProgressBar> bar;
  std::unique_ptr<BarProgress> progress;
  if (streams.drawProgress) {
    bar = std::make_unique<ProgressBar>(streams.err, code);
    progress = std::make_unique<BarProgress>(*bar);
  }
  const QueryResult result = QueryFund(QueryOf(code, options), session, progress.get());
  if (bar) bar->Clear();
  return MakeFundReport(code, options, result);
}

void WriteResults(const std::vector<FundReport>& reports, const CliOptions& options,
                  ExitCode exitCode, std::ostream& out) {
  switch (options.format) {
    case OutputFormat::kTable:
      WriteTable(reports, out);
      break;
    case OutputFormat::kCsv:
      WriteCsv(reports, out);
      break;
    case OutputFormat::kJson:
      WriteJson(reports, exitCode, out);
      break;
  }
}

// The charts of every fund in the --plot file: its weekday chart, then its
// purchase plan's panel when it has a plan.
bool WritePlot(const std::vector<FundReport>& reports, const CliOptions& options,
               std::ostream& err) {
  std::vector<PlotPanel> charts;
  for (const FundReport& report : reports) {
    charts.push_back(
        LayoutWeekdayChart(ChartInputFor(report.code, options.from, options.to, report.result)));
    if (report.Planned()) charts.push_back(LayoutEffectChart(EffectChartInputFor(report)));
  }
  const FileError failure = WritePlotFile(options.plotPath, charts);
  if (failure.ok()) return true;
  err << "dalvex-cli: --plot " << options.plotPath << ": " << failure.detail << '\n';
  return false;
}

int Run(int argc, const char* const* argv, const CliStreams& streams) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, streams.out, streams.err);
  if (!parsed.options) {
    streams.out.flush();
    return parsed.exitCode;
  }
  const CliOptions& options = *parsed.options;
  // A chart that could not be written is told before anything is fetched.
  if (!options.plotPath.empty()) {
    // Two panels a fund at most: its chart and its plan's.
    const FileError failure = CheckPlotTarget(options.plotPath, 2 * options.codes.size());
    if (!failure.ok()) {
      streams.err << "dalvex-cli: " << failure.detail << '\n';
      return kExitUsage;
    }
  }

  QuerySession session;
  if (!options.serviceBase.empty()) {
    session.service = FundServiceAt(Utf8ToAnsi(options.serviceBase));
  }
  session.keepFundList = true;
  session.service.route.proxy = options.proxy;
  // Once two requests in a row found no server or stalled, the rest of the
  // call fails at once with that cause (a dead service would cost every
  // request its time-out).
  if (!options.keepTrying) session.service.route.breaker = std::make_shared<DeadServiceBreaker>();

  std::vector<FundReport> reports;
  ExitCode exitCode = kExitOk;
  for (const std::string& code : options.codes) {
    reports.push_back(QueryOne(code, options, session, streams));
    const FundReport& report = reports.back();
    if (report.HasTrouble()) streams.err << "dalvex-cli: " << code << ": " << report.status << '\n';
    exitCode = WorseExitCode(exitCode, report.exitCode);
  }

  // The chart before the results, so that the exit code the JSON gives
  // counts a chart that could not be written.
  if (!options.plotPath.empty() && !WritePlot(reports, options, streams.err)) {
    exitCode = kExitFailure;
  }
  WriteResults(reports, options, exitCode, streams.out);
  streams.out.flush();
  if (!streams.out) {
    streams.err << "dalvex-cli: the output could not be written\n";
    return kExitFailure;
  }
  return exitCode;
}

}  // namespace

int RunCli(int argc, const char* const* argv, const CliStreams& streams) {
  // "scan" is no fund code (codes are digits): it names the market scan.
  if (argc >= 2 && std::string_view(argv[1]) == "scan") return RunScan(argc - 1, argv + 1, streams);
  try {
    return Run(argc, argv, streams);
  } catch (const std::exception& error) {
    streams.err << "dalvex-cli: " << error.what() << '\n';
  } catch (...) {
    streams.err << "dalvex-cli: unexpected error\n";
  }
  return kExitFailure;
}

}  // namespace dalvex
