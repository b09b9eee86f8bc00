#include "cli/run_scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "cli/exit_code.h"
#include "scan/fund_history_fetch.h"
#include "cli/fund_listing.h"
#include "cli/interrupt.h"
#include "cli/plot_file.h"
#include "cli/plot_target.h"
#include "scan/fetch_pool.h"
#include "cli/scan_options.h"
#include "cli/scan_output.h"
#include "cli/scan_result.h"
#include "cli/scan_row_spill.h"
#include "cli/store_freshness.h"
#include "query/fund_service.h"
#include "query/page_fetch.h"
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

// The row of one fund; `countedDays` receives the days it counted.
ScanRow RowOf(const FundListing& fund, const FetchedHistory& history, const ScanOptions& options,
              HistoryDays& countedDays) {
  countedDays.clear();
  switch (history.kind) {
    case FetchedKind::kHistory:
      return RowFromHistory(fund, history.days, options.from, options.to, options.minimumDays,
                            &countedDays);
    case FetchedKind::kMoneyFund: {
      ScanRow row;
      row.fund = fund;
      row.status = ScanStatus::kMoneyFund;
      return row;
    }
    case FetchedKind::kFailed:
      break;
  }
  ScanRow row;
  row.fund = fund;
  row.status = ScanStatus::kFailed;
  row.failure = history.failure;
  return row;
}

// The fund list, whole, or why not.
std::optional<FundListings> FetchListing(const FundService& service, std::string& failure) {
  const PageAnswer answer = FetchQueryPageWithRetry(
      service.route, ConcatText(service.listBase, "/js/fundcode_search.js"), Text(), ResponseBodyUse::kBytesOnly);
  if (!answer.ok) {
    failure = "基金列表无法下载：" + AnsiToUtf8(StatusLineText(answer.status));
    return std::nullopt;
  }
  const std::string_view script(reinterpret_cast<const char*>(answer.bytes.data()),
                                answer.bytes.size());
  std::optional<FundListings> listing = ReadFundListing(script);
  if (!listing) failure = "基金列表不可读：应答不是基金列表";
  return listing;
}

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

// The store as the scan uses it: a money-market fund is kept as a fund
// without days whose source is none (the service has no net-value series
// for it); any other history keeps its source.
StoredFund ToStored(const std::string& code, const FetchedHistory& history, std::int64_t now) {
  StoredFund stored;
  stored.code = code;
  stored.fetchedAt = now;
  stored.source = history.kind == FetchedKind::kMoneyFund ? HistorySource::kNone : history.source;
  if (history.kind == FetchedKind::kHistory) stored.days = history.days;
  return stored;
}

// The stored fund under `code` in the store's list (ordered by code), or
// nullptr.
const StoredFundSummary* FindStored(const std::vector<StoredFundSummary>& stored,
                                    std::string_view code) {
  const auto found = std::lower_bound(
      stored.begin(), stored.end(), code,
      [](const StoredFundSummary& fund, std::string_view c) { return fund.code < c; });
  return found != stored.end() && found->code == code ? &*found : nullptr;
}

FetchedHistory FromStored(StoredFund stored) {
  FetchedHistory history;
  history.source = stored.source;
  if (stored.source == HistorySource::kNone && stored.days.empty()) {
    history.kind = FetchedKind::kMoneyFund;
  } else {
    history.kind = FetchedKind::kHistory;
    history.days = std::move(stored.days);
  }
  return history;
}

// The scan's two pictures: every counted day pooled per weekday, and the
// funds' p-values against the uniform line.
std::vector<PlotPanel> ScanPanels(const ScanRanking& ranking, const ScanSummary& summary) {
  ChartInput pooled;
  pooled.titleUtf8 = fmt::format("全部已统计基金合计（{} 只）", summary.counted);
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

int Scan(const ScanOptions& options, const CliStreams& streams) {
  // A chart that could not be written is told before anything is fetched.
  if (!options.plotPath.empty()) {
    const std::string failure = CheckPlotTarget(options.plotPath, 2);
    if (!failure.empty()) {
      streams.err << "dalvex-cli scan: " << failure << '\n';
      return kExitUsage;
    }
  }
  // The store first: one that cannot be used ends the call before anything
  // is fetched, and the file is left as it was.
  std::unique_ptr<HistoryStore> store;
  std::vector<StoredFundSummary> stored;  // ordered by code
  if (!options.noStore) {
    const std::filesystem::path path =
        options.storePath.empty() ? DefaultStorePath() : std::filesystem::path(options.storePath);
    if (path.empty()) {
      streams.err << "dalvex-cli scan: no place for the history store (HOME is not set); "
                     "name one with --store PATH or use --no-store\n";
      return kExitUsage;
    }
    StoreOpen opened = OpenHistoryStore(path);
    if (!opened.store) {
      streams.err << "dalvex-cli scan: the history store " << path.string()
                  << " cannot be used: " << StoreErrorText(opened.error) << '\n';
      return kExitUsage;
    }
    store = std::move(opened.store);
    StoreList list = store->List();
    if (!list.error.ok()) {
      streams.err << "dalvex-cli scan: the history store " << path.string()
                  << " cannot be read: " << StoreErrorText(list.error) << '\n';
      return kExitUsage;
    }
    stored = std::move(list.funds);
  }
  // Each finished row goes to a temporary file at once and only its key
  // stays in memory; a folder that cannot hold the file is told before any
  // request.
  std::string spillFailure;
  const std::unique_ptr<ScanRowSpill> spill = ScanRowSpill::Open(spillFailure);
  if (!spill) {
    streams.err << "dalvex-cli scan: " << spillFailure << '\n';
    return kExitFailure;
  }
  const std::int64_t now = UtcSecondsNow();

  FundService service = options.serviceBase.empty()
                            ? RealFundService()
                            : FundServiceAt(Utf8ToAnsi(options.serviceBase));
  service.route.proxy = options.proxy;
  if (!options.keepTrying) service.route.breaker = std::make_shared<DeadServiceBreaker>();
  std::string failure;
  std::optional<FundListings> listing = FetchListing(service, failure);
  if (!listing) {
    streams.err << "dalvex-cli scan: " << failure << '\n';
    return kExitRequestFailed;
  }
  FundChoice choice;
  choice.type = options.type;
  choice.codes = options.codes;
  choice.limit = options.limit;
  std::vector<std::string> notListed;
  const FundListings chosen = ChooseFunds(*listing, choice, &notListed);
  if (chosen.size() == 0 && notListed.empty() && !options.type.empty()) {
    streams.err << "dalvex-cli scan: no fund in the list is of type " << options.type
                << "; the list's types: " << TypesText(*listing) << '\n';
    return kExitUsage;
  }
  listing.reset();
  const std::size_t asked = chosen.size() + notListed.size();
  // Funds whose stored history is fresh are counted from the store; the
  // others are asked for. Both lists hold places in `chosen`.
  std::vector<std::size_t> funds;
  std::vector<std::size_t> fromStore;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const StoredFundSummary* const found = FindStored(stored, chosen.Code(i));
    const bool fresh = !options.refresh && found != nullptr &&
                       StoredIsFresh(found->newestDay, found->fetchedAt, now, options.maxAgeDays);
    (fresh ? fromStore : funds).push_back(i);
  }
  stored = {};

  ScanRanking ranking;
  HistoryDays countedDays;
  const auto keep = [&](const ScanRow& row) {
    const std::optional<std::uint64_t> record = spill->Append(row);
    if (!record) return false;
    ranking.Add(row, *record, countedDays);
    return true;
  };
  bool spillFull = false;
  std::size_t failed = 0;
  std::string storeFailure;
  ScanProgress progress(streams.err, streams.drawProgress || options.progress, asked);
  bool interrupted = false;
  // A code the list does not hold is told as such and never asked for.
  for (const std::string& code : notListed) {
    ScanRow row;
    row.fund.code = code;
    row.status = ScanStatus::kNotListed;
    countedDays.clear();
    if (!keep(row)) {
      spillFull = true;
      break;
    }
  }
  for (const std::size_t place : fromStore) {
    if (spillFull) break;
    if (Interrupted()) {
      interrupted = true;
      break;
    }
    StoreLoad load = store->Load(chosen.Code(place));
    if (!load.fund) {
      // A record that no longer reads is asked for again.
      funds.push_back(place);
      continue;
    }
    ScanRow row = RowOf(chosen[place], FromStored(std::move(*load.fund)), options, countedDays);
    row.fromStore = true;
    if (!keep(row)) {
      spillFull = true;
      break;
    }
    progress.Update(ranking.size(), failed);
  }

  // The workers belong to the pool: however this loop is left, its
  // destructor stops them and joins their threads.
  const bool fetchAny = !funds.empty() && !spillFull && !interrupted;
  FetchPool pool(fetchAny ? funds.size() : 0, options.jobs, options.rate,
                 [&](std::size_t index, const RetryPolicy& retry) {
                   return FetchWholeHistory(service, retry, std::string(chosen.Code(funds[index])));
                 });
  for (;;) {
    bool timedOut = false;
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
    // Each fund's history is kept in its own transaction as soon as it
    // arrives, so a scan killed at any moment keeps every fund it had.
    if (store && fetched->history.kind != FetchedKind::kFailed && storeFailure.empty()) {
      const StoreError saved = store->Save(ToStored(std::string(chosen.Code(funds[fetched->index])),
                                                    fetched->history, UtcSecondsNow()));
      if (!saved.ok()) storeFailure = StoreErrorText(saved);
    }
    const ScanRow row = RowOf(chosen[funds[fetched->index]], fetched->history, options, countedDays);
    if (row.status == ScanStatus::kFailed) ++failed;
    if (!spillFull && !keep(row)) {
      // No room left for results: the workers stop as on an interrupt, and
      // what was counted so far is told.
      spillFull = true;
      pool.Stop();
    }
    progress.Update(ranking.size(), failed);
  }
  progress.Update(ranking.size(), failed, true);
  progress.Clear();

  ScanSummary summary = ranking.Finish(options.fdr, static_cast<std::int64_t>(asked));
  // A scan stopped for want of room is cut short like an interrupted one.
  summary.interrupted = interrupted || spillFull;
  int exitCode = interrupted                          ? kExitInterrupted
                 : spillFull || !storeFailure.empty() ? kExitFailure
                 : failed > 0                         ? kExitRequestFailed
                 : summary.notListed > 0              ? kExitNoData
                                                      : kExitOk;
  // The chart before the results, so that the exit code the JSON gives
  // counts a chart that could not be written.
  if (!options.plotPath.empty()) {
    const std::string failure = WritePlotFile(options.plotPath, ScanPanels(ranking, summary));
    if (!failure.empty()) {
      streams.err << "dalvex-cli scan: --plot " << options.plotPath << ": " << failure << '\n';
      if (exitCode != kExitInterrupted) exitCode = kExitFailure;
    }
  }
  // The rows in the ranking's order, read back from the spill one at a
  // time.
  const EachScanRow eachRow = [&](const ScanRowVisitor& visit) {
    for (const ScanKey& key : ranking.keys()) {
      std::optional<ScanRow> row = spill->Read(key.record);
      if (!row) return false;
      row->qValue = key.qValue;
      visit(*row);
    }
    return true;
  };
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
    return kExitFailure;
  }
  if (!streams.out) {
    streams.err << "dalvex-cli scan: the output could not be written\n";
    return kExitFailure;
  }
  if (!storeFailure.empty()) {
    // The counting went on; what was stored before the failure stays.
    streams.err << "dalvex-cli scan: the history store could not keep more funds: " << storeFailure
                << '\n';
  }
  if (spillFull) {
    streams.err << "dalvex-cli scan: no room left for the results in the temporary folder; "
                   "the scan stopped after "
                << ranking.size() << " funds\n";
  }
  if (failed > 0) streams.err << "dalvex-cli scan: " << failed << " 只基金的历史无法取得\n";
  if (interrupted) {
    streams.err << "dalvex-cli scan: 已中断，只统计了 " << ranking.size() << " / " << asked
                << " 只基金\n";
  }
  return exitCode;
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
