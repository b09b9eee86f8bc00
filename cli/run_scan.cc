#include "cli/run_scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "cli/exit_code.h"
#include "cli/interrupt.h"
#include "cli/plot_file.h"
#include "cli/plot_target.h"
#include "cli/scan_options.h"
#include "cli/scan_output.h"
#include "query/fund_service.h"
#include "query/page_fetch.h"
#include "scan/fetch_pool.h"
#include "scan/fund_history_fetch.h"
#include "scan/fund_listing.h"
#include "scan/fund_listing_fetch.h"
#include "scan/scan_collector.h"
#include "scan/scan_plan.h"
#include "scan/scan_result.h"
#include "scan/scan_row_spill.h"
#include "store/history_store.h"
#include "store/store_path.h"
#include "text/encoding.h"
#include "text/text_cut.h"
#include "web/fetch_status.h"

namespace dalvex {

namespace {

using Clock = std::chrono::steady_clock;

// The progress line on standard error: done/total, funds a second,
// failures, and the time left at that pace.
class ScanProgress {
 public:
  ScanProgress(std::ostream& err, bool draw, std::size_t total)
      : err_(err), draw_(draw), total_(total), start_(Clock::now()) {}

  void Update(std::size_t done, std::size_t failed, bool force = false) {
    if (!draw_) return;
    const Clock::time_point now = Clock::now();
    if (!force && now - lastDrawn_ < std::chrono::milliseconds(200)) return;
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    std::string line = fmt::format("扫描 {}/{}  {:.1f} 只/秒  失败 {}", done, total_, rate, failed);
    if (rate > 0 && done < total_) {
      const auto left = static_cast<long long>(static_cast<double>(total_ - done) / rate);
      line += fmt::format("  约剩 {}:{:02}:{:02}", left / 3600, left / 60 % 60, left % 60);
    }
    err_ << '\r' << line << "\x1b[K" << std::flush;
    shown_ = true;
  }
  void Clear() {
    if (shown_) err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  const bool draw_;
  const std::size_t total_;
  const Clock::time_point start_;
  Clock::time_point lastDrawn_{};
  bool shown_ = false;
};

// "指数型-股票 (1203), 混合型-偏股 (3010), ..." (each type with its funds).
std::string TypesText(const FundListings& listing) {
  std::string text;
  for (const auto& [type, count] : ListedTypes(listing)) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{} ({})", type.empty() ? "(none)" : type, count);
  }
  return text;
}

std::int64_t UtcSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The scan's two pictures: every counted day pooled per weekday, and the
// funds' p-values against the uniform line.
std::vector<PlotPanel> ScanPanels(const ScanRanking& ranking, const ScanSummary& summary) {
  ChartInput pooled;
  pooled.titleUtf8 =
      fmt::format("全部已统计基金合计（{} 只；纵轴放大，不从 0% 起）", summary.counted);
  // Pooled shares lie close together: the axis spans only them.
  pooled.zoomed = true;
  pooled.emptyReasonUtf8 = "没有已统计的基金";
  for (std::size_t i = 0; i < 5; ++i) {
    pooled.weekdays[i].rises = summary.pooledRises[i];
    pooled.weekdays[i].falls = summary.pooledFalls[i];
    pooled.weekdays[i].intervalLow = summary.pooledInterval[i].low;
    pooled.weekdays[i].intervalHigh = summary.pooledInterval[i].high;
  }
  std::vector<double> pValues;
  pValues.reserve(ranking.size());
  for (const ScanKey& key : ranking.keys()) pValues.push_back(key.pValue);
  const auto tested =
      std::count_if(pValues.begin(), pValues.end(), [](double p) { return !std::isnan(p); });
  const std::string title = fmt::format("{} 只基金的 p 值：{} 只在错误发现率 {:g} 下有星期效应",
                                        tested, summary.withEffect, summary.fdr);
  return {LayoutWeekdayChart(pooled), LayoutPValueHistogram(pValues, title)};
}

// The rows and the summary in the chosen format; false (told on standard
// error) when they could not be read back or written.
bool WriteResults(const ScanOptions& options, const CliStreams& streams, const EachScanRow& eachRow,
                  const ScanSummary& summary, int exitCode) {
  bool written = false;
  switch (options.format) {
    case OutputFormat::kTable:
      written = WriteScanTable(eachRow, summary, options, streams.out);
      break;
    case OutputFormat::kCsv:
      written = WriteScanCsv(eachRow, summary, streams.out);
      break;
    case OutputFormat::kJson:
      written = WriteScanJson(eachRow, summary, options, exitCode, streams.out);
      break;
  }
  streams.out.flush();
  if (!written) {
    streams.err << "dalvex-cli scan: the results could not be read back from the temporary file\n";
    return false;
  }
  if (!streams.out) {
    streams.err << "dalvex-cli scan: the output could not be written\n";
    return false;
  }
  return true;
}

// A chart that could not be written is told before anything is fetched.
std::optional<int> CheckPlotBeforeScan(const ScanOptions& options, const CliStreams& streams) {
  if (options.plotPath.empty()) return std::nullopt;
  const FileError failure = CheckPlotTarget(options.plotPath, 2);
  if (failure.ok()) return std::nullopt;
  streams.err << "dalvex-cli scan: " << failure.detail << '\n';
  return kExitUsage;
}

struct OpenedStore {
  std::unique_ptr<HistoryStore> store;    // null with --no-store
  std::vector<StoredFundSummary> stored;  // ordered by code
};

// The store first: one that cannot be used ends the call before anything
// is fetched, and the file is left as it was. Nothing, or the exit code.
std::optional<int> OpenStoreFor(const ScanOptions& options, const CliStreams& streams,
                                OpenedStore& opened) {
  if (options.noStore) return std::nullopt;
  const std::filesystem::path path =
      options.storePath.empty() ? DefaultStorePath() : std::filesystem::path(options.storePath);
  if (path.empty()) {
    streams.err << "dalvex-cli scan: no place for the history store (HOME is not set); "
                   "name one with --store PATH or use --no-store\n";
    return kExitUsage;
  }
  StoreOpen open = OpenHistoryStore(path);
  if (!open.store) {
    streams.err << "dalvex-cli scan: the history store " << path.string()
                << " cannot be used: " << StoreErrorText(open.error) << '\n';
    return kExitUsage;
  }
  StoreList list = open.store->List();
  if (!list.error.ok()) {
    streams.err << "dalvex-cli scan: the history store " << path.string()
                << " cannot be read: " << StoreErrorText(list.error) << '\n';
    return kExitUsage;
  }
  opened.store = std::move(open.store);
  opened.stored = std::move(list.funds);
  return std::nullopt;
}

FundService ServiceFor(const ScanOptions& options) {
  FundService service = options.serviceBase.empty()
                            ? RealFundService()
                            : FundServiceAt(Utf8ToAnsi(options.serviceBase));
  service.route.proxy = options.proxy;
  if (!options.keepTrying) service.route.breaker = std::make_shared<DeadServiceBreaker>();
  return service;
}

struct ChosenFunds {
  FundListings listed;                 // the chosen funds the list holds, in its order
  std::vector<std::string> notListed;  // codes asked for that it does not hold
  std::size_t asked() const { return listed.size() + notListed.size(); }
};

// The fund list, then the funds the options choose from it. Nothing, or the
// exit code.
std::optional<int> ChooseFromList(const FundService& service, const ScanOptions& options,
                                  const CliStreams& streams, ChosenFunds& chosen) {
  const ListingFetch fetched = FetchFundListing(service);
  if (!fetched.error.ok()) {
    streams.err << "dalvex-cli scan: " << fetched.error.detail << '\n';
    return kExitRequestFailed;
  }
  const FundListings& listing = fetched.listing;
  FundChoice choice;
  choice.type = options.type;
  choice.codes = options.codes;
  choice.limit = options.limit;
  chosen.listed = ChooseFunds(listing, choice, &chosen.notListed);
  if (chosen.listed.size() == 0 && chosen.notListed.empty() && !options.type.empty()) {
    streams.err << "dalvex-cli scan: no fund in the list is of type " << options.type
                << "; the list's types: " << TypesText(listing) << '\n';
    return kExitUsage;
  }
  return std::nullopt;
}

// The codes the list does not hold, then the fresh funds of the store. A
// stored record that no longer reads joins `toFetch`. True when the scan
// was interrupted.
bool CountWithoutAsking(const ChosenFunds& chosen, const ScanPlan& plan, HistoryStore* store,
                        ScanCollector& collector, ScanProgress& progress,
                        std::vector<std::size_t>& toFetch) {
  for (const std::string& code : chosen.notListed) {
    if (!collector.TakeNotListed(code)) return false;
  }
  for (const std::size_t place : plan.fromStore) {
    if (Interrupted()) return true;
    StoreLoad load = store->Load(chosen.listed.Code(place));
    if (!load.fund) {
      toFetch.push_back(place);
      continue;
    }
    if (!collector.TakeStored(chosen.listed[place], std::move(*load.fund))) return false;
    progress.Update(collector.kept(), collector.failed());
  }
  return false;
}

// Fetches the funds at `toFetch` with the options' workers and rate, each
// handed to the collector as it arrives. True when the scan was
// interrupted.
bool FetchAndCollect(const FundService& service, const ScanOptions& options,
                     const FundListings& listed, const std::vector<std::size_t>& toFetch,
                     ScanCollector& collector, ScanProgress& progress) {
  bool interrupted = false;
  // The workers belong to the pool: however this loop is left, its
  // destructor stops them and joins their threads.
  FetchPool pool(
      toFetch.size(), options.jobs, options.rate, [&](std::size_t index, const RetryPolicy& retry) {
        return FetchWholeHistory(service, retry, std::string(listed.Code(toFetch[index])));
      });
  for (;;) {
    bool timedOut = false;
    // The wait is cut short now and then to notice a Ctrl-C (set by a
    // signal handler, which cannot wake the pool) and to draw the progress.
    std::optional<PooledFetch> fetched = pool.Next(std::chrono::milliseconds(200), timedOut);
    if (!interrupted && Interrupted()) {
      // Workers finish the fund in hand (no new request waits for its turn)
      // and take no other.
      interrupted = true;
      pool.Stop();
    }
    if (!fetched) {
      if (timedOut) continue;
      break;
    }
    const bool kept =
        collector.TakeFetched(listed[toFetch[fetched->index]], fetched->history, UtcSecondsNow());
    // No room left for results: the workers stop as on an interrupt, and
    // what was counted so far is told.
    if (!kept) pool.Stop();
    progress.Update(collector.kept(), collector.failed());
  }
  return interrupted;
}

// The chart, then the results in the chosen format, then what went wrong;
// the exit code.
int Report(const ScanOptions& options, const CliStreams& streams, ScanCollector& collector,
           bool interrupted, std::size_t asked) {
  const bool spillFull = collector.spillFull();
  const bool storeFailed = !collector.storeFailure().ok();
  ScanSummary summary = collector.Finish(options.fdr, static_cast<std::int64_t>(asked));
  // A scan stopped for want of room is cut short like an interrupted one.
  summary.interrupted = interrupted || spillFull;
  int exitCode = interrupted                ? kExitInterrupted
                 : spillFull || storeFailed ? kExitFailure
                 : collector.failed() > 0   ? kExitRequestFailed
                 : summary.notListed > 0    ? kExitNoData
                                            : kExitOk;
  // The chart before the results, so that the exit code the JSON gives
  // counts a chart that could not be written.
  if (!options.plotPath.empty()) {
    const FileError failure =
        WritePlotFile(options.plotPath, ScanPanels(collector.ranking(), summary));
    if (!failure.ok()) {
      streams.err << "dalvex-cli scan: --plot " << options.plotPath << ": " << failure.detail
                  << '\n';
      if (exitCode != kExitInterrupted) exitCode = kExitFailure;
    }
  }
  if (!WriteResults(options, streams, collector.RowsInOrder(), summary, exitCode)) {
    return kExitFailure;
  }
  if (storeFailed) {
    // The counting went on; what was stored before the failure stays.
    streams.err << "dalvex-cli scan: the history store could not keep more funds: "
                << StoreErrorText(collector.storeFailure()) << '\n';
  }
  if (spillFull) {
    streams.err << "dalvex-cli scan: no room left for the results in the temporary folder; "
                   "the scan stopped after "
                << collector.kept() << " funds\n";
  }
  if (collector.failed() > 0) {
    streams.err << "dalvex-cli scan: " << collector.failed() << " 只基金的历史无法取得\n";
  }
  if (interrupted) {
    streams.err << "dalvex-cli scan: 已中断，只统计了 " << collector.kept() << " / " << asked
                << " 只基金\n";
  }
  return exitCode;
}

int Scan(const ScanOptions& options, const CliStreams& streams) {
  if (const std::optional<int> exit = CheckPlotBeforeScan(options, streams)) return *exit;
  OpenedStore opened;
  if (const std::optional<int> exit = OpenStoreFor(options, streams, opened)) return *exit;
  // Each finished row goes to a temporary file at once and only its key
  // stays in memory; a folder that cannot hold the file is told before any
  // request.
  const SpillOpen spillOpen = ScanRowSpill::Open();
  if (!spillOpen.spill) {
    streams.err << "dalvex-cli scan: " << spillOpen.error.detail << '\n';
    return kExitFailure;
  }
  ScanRowSpill& spill = *spillOpen.spill;
  const std::int64_t now = UtcSecondsNow();
  const FundService service = ServiceFor(options);
  ChosenFunds chosen;
  if (const std::optional<int> exit = ChooseFromList(service, options, streams, chosen)) {
    return *exit;
  }
  const ScanPlan plan =
      PlanScan(chosen.listed, opened.stored, {options.refresh, options.maxAgeDays}, now);
  opened.stored = {};

  ScanCollector collector(opened.store.get(), spill,
                          {options.from, options.to, options.minimumDays});
  ScanProgress progress(streams.err, streams.drawProgress || options.progress, chosen.asked());
  std::vector<std::size_t> toFetch = plan.toFetch;
  bool interrupted =
      CountWithoutAsking(chosen, plan, opened.store.get(), collector, progress, toFetch);
  if (!interrupted && !collector.spillFull() && !toFetch.empty()) {
    interrupted = FetchAndCollect(service, options, chosen.listed, toFetch, collector, progress);
  }
  // A Ctrl-C after the last stored fund was counted still ends the scan as
  // interrupted, whether or not any fund was left to fetch.
  interrupted = interrupted || Interrupted();
  progress.Update(collector.kept(), collector.failed(), true);
  progress.Clear();
  return Report(options, streams, collector, interrupted, chosen.asked());
}

}  // namespace

int RunScan(int argc, const char* const* argv, const CliStreams& streams) {
  try {
    const ParsedScanLine parsed = ParseScanCommandLine(argc, argv, streams.out, streams.err);
    if (!parsed.options) {
      streams.out.flush();
      return parsed.exitCode;
    }
    CatchInterrupt();
    return Scan(*parsed.options, streams);
  } catch (const std::exception& error) {
    streams.err << "dalvex-cli scan: " << error.what() << '\n';
  } catch (...) {
    streams.err << "dalvex-cli scan: unexpected error\n";
  }
  return kExitFailure;
}

}  // namespace dalvex
