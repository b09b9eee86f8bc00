// Whole queries against a misbehaving service over real sockets: each ends
// within the time it states, with the labels and status line it states, and
// with its memory under the bound it states.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "present/form_query.h"
#include "query/history_request.h"
#include "query/query_fund.h"
#include "testing/fake_fund_data.h"
#include "testing/fake_fund_service.h"
#include "testing/fake_history_json.h"
#include "testing/hostile_service.h"
#include "testing/process_memory.h"
#include "testing/quick_retry.h"
#include "testing/recording_view.h"
#include "text/utf8_literal.h"

// The form's control names: 编辑框_基金代码 the code box; 标签基金名称 the fund's name.
namespace dalvex {

namespace {

using std::chrono::seconds;
using testing_support::ExpectedStatistics;
using testing_support::FakeFundData;
using testing_support::FakeFundService;
using testing_support::FakeFundServiceOptions;
using testing_support::FundDay;
using testing_support::HistoryFault;
using testing_support::HistoryOddity;
using testing_support::HistoryOddityName;
using testing_support::HostileCase;
using testing_support::HostileCaseName;
using testing_support::HostileOptions;
using testing_support::HostileService;
using testing_support::HostileTarget;
using testing_support::HttpRequest;
using testing_support::MakeFund;
using testing_support::MakeTradingDays;
using testing_support::PathOf;
using testing_support::ServiceShape;

// Ends the test program when a query outlives twice its bound, so a hang
// fails with a message instead of stalling the run.
class Watchdog {
 public:
  Watchdog(const char* what, seconds bound)
      : thread_([this, what, bound] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, 2 * bound, [this] { return finished_; })) {
            std::fprintf(stderr, "%s: the query did not end within %lld s\n", what,
                         static_cast<long long>(2 * bound.count()));
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// AddressSanitizer keeps freed memory in quarantine, so under it the resident
// size measures the sanitizer rather than the query.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerHoldsMemory = true;
#else
constexpr bool kSanitizerHoldsMemory = false;
#endif
constexpr const char* kNoMemoryFigures =
    "no resident-size figures here (a sanitizer's quarantine, or no /proc/self/status)";

struct QueryRun {
  QueryResult result;
  RecordingView view;
  std::chrono::steady_clock::duration took{};
  // Above the resident size before the query; unknown when it cannot be
  // measured here.
  std::optional<std::uint64_t> peakGrowth;
};

QueryRun Query(const HostileService& service, const char* what, seconds bound) {
  QueryRun run;
  run.view.SetInput(InputBox::编辑框_基金代码, Text(HostileService::kFundCode));
  run.view.SetSinceInceptionChecked(true);
  const bool peakReset = !kSanitizerHoldsMemory && testing_support::ResetPeakResident();
  const std::optional<std::uint64_t> before = testing_support::ResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  {
    Watchdog watchdog(what, bound);
    run.result = QueryFund(run.view, Text(service.BaseUrl()));
  }
  run.took = std::chrono::steady_clock::now() - start;
  const std::optional<std::uint64_t> peak = testing_support::PeakResidentBytes();
  if (peakReset && before && peak) run.peakGrowth = *peak > *before ? *peak - *before : 0;
  EXPECT_LT(run.took, bound) << what;
  return run;
}

const std::vector<FundDay>& FundDays(const HostileService& service) {
  return service.data().Find(HostileService::kFundCode)->days;
}

// Days `from` up to `to` (not included) of the fund, newest first.
std::vector<FundDay> DaySlice(const HostileService& service, std::size_t from, std::size_t to) {
  const std::vector<FundDay>& all = FundDays(service);
  return std::vector<FundDay>(all.begin() + from, all.begin() + std::min(to, all.size()));
}

// Counted days (rises plus falls, Monday to Friday), computed apart from the
// program: the day labels' sum.
std::int64_t CountedDays(const std::vector<FundDay>& days) {
  const auto labels = ExpectedStatistics(days);
  std::int64_t sum = 0;
  for (int k = 10; k < 15; ++k) sum += std::stoll(labels[k]);
  return sum;
}

void ExpectLabels(const RecordingView& view, const std::vector<FundDay>& days) {
  const auto expected = ExpectedStatistics(days);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(view.LabelText(RiseLabel(k)), Utf8Literal(expected[k - 1])) << "rise " << k;
    EXPECT_EQ(view.LabelText(FallLabel(k)), Utf8Literal(expected[4 + k])) << "fall " << k;
    EXPECT_EQ(view.LabelText(DayCountLabel(k)), Utf8Literal(expected[9 + k])) << "days " << k;
  }
}

void ExpectStatus(const RecordingView& view, const std::string& utf8) {
  EXPECT_EQ(view.LastStatus(), Utf8Literal(utf8));
}

bool Contains(const Text& text, const std::string& utf8) {
  return text.find(Utf8Literal(utf8)) != Text::npos;
}

std::size_t CountPath(const std::vector<HttpRequest>& requests, const std::string& path) {
  std::size_t count = 0;
  for (const HttpRequest& request : requests) count += PathOf(request.target) == path;
  return count;
}

// The table page 1 misbehaves in a way that leaves no page count: the query
// takes the whole history from the fund's data script instead.
class TablePageOneFails : public ::testing::TestWithParam<HostileCase> {};

TEST_P(TablePageOneFails, HistoryComesWholeFromTheDataScript) {
  HostileService service(GetParam());
  const QueryRun run = Query(service, HostileCaseName(GetParam()), seconds(20));

  EXPECT_EQ(run.result.outcome, QueryOutcome::kDone);
  EXPECT_EQ(run.result.source, HistorySource::kDataScript);
  EXPECT_TRUE(run.result.failedPages.empty());
  ExpectLabels(run.view, FundDays(service));
  ExpectStatus(run.view, "完成：共统计 " + std::to_string(CountedDays(FundDays(service))) +
                             " 天，数据来自基金数据脚本");
  EXPECT_EQ(run.view.LabelText(ResultLabel::标签基金名称),
            Utf8Literal("华夏成长混合混合型灵活"));  // the name and type, Chinese only
  const std::vector<HttpRequest> requests = service.Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/js/fundcode_search.js");
  EXPECT_EQ(PathOf(requests[1].target), "/f10/F10DataApi.aspx");
  EXPECT_EQ(CountPath(requests, "/pingzhongdata/000001.js"), 1u);  // the whole history at once
  EXPECT_EQ(CountPath(requests, "/f10/lsjz"), 0u);
  EXPECT_EQ(requests.back().Header("Referer").value_or(""),
            "http://fund.eastmoney.com/000001.html");
  if (run.peakGrowth && GetParam() != HostileCase::kHugeBody) {
    EXPECT_LT(*run.peakGrowth, 32ull << 20) << "peak growth " << (*run.peakGrowth >> 20) << " MiB";
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, TablePageOneFails,
                         ::testing::Values(HostileCase::kResetMidBody, HostileCase::kRedirectLoop,
                                           HostileCase::kHugeBody, HostileCase::kHugeHeaderLine,
                                           HostileCase::kBinaryGarbage, HostileCase::kHttp09),
                         [](const auto& info) { return std::string(HostileCaseName(info.param)); });

// Today's service, whose data script misbehaves: the query falls back to the
// JSON history pages, counts every day from them and says why the script
// was not used.
class DataScriptFails : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DataScriptFails, HistoryComesWholeFromTheJsonPages) {
  HostileOptions options;
  options.target = HostileTarget::kDataScript;
  options.shape = ServiceShape::kJsonHistory;
  HostileService service(GetParam(), options);
  const QueryRun run = Query(service, HostileCaseName(GetParam()), seconds(20));

  EXPECT_EQ(run.result.outcome, QueryOutcome::kDone);
  EXPECT_EQ(run.result.source, HistorySource::kJsonHistory);
  EXPECT_FALSE(run.result.scriptFailure.empty());
  ExpectLabels(run.view, FundDays(service));
  EXPECT_TRUE(Contains(run.view.LastStatus(), "数据来自历史净值接口"))
      << run.view.LastStatus().c_str();
  EXPECT_TRUE(Contains(run.view.LastStatus(), "基金数据脚本不可用"));
  EXPECT_EQ(CountPath(service.Requests(), "/f10/lsjz"), 3u);
  // The numbered error text, then its cause where this side knows it: four
  // faults that the number alone would tell as one.
  const std::map<HostileCase, std::string> told = {
      {HostileCase::kHugeBody, "713 读取数据失败!（应答超过 64 MiB）"},
      {HostileCase::kRedirectLoop, "712 服务器未响应!（重定向过多或无法跟随）"},
      {HostileCase::kHugeHeaderLine, "712 服务器未响应!（应答头过长）"},
      {HostileCase::kHttp09, "712 服务器未响应!（应答不是 HTTP）"},
      {HostileCase::kNotHttpStatusLine, "712 服务器未响应!（应答不是 HTTP）"},
  };
  if (const auto expected = told.find(GetParam()); expected != told.end()) {
    EXPECT_EQ(run.result.scriptFailure, Utf8Literal(expected->second));
    EXPECT_TRUE(Contains(run.view.LastStatus(), expected->second)) << run.view.LastStatus().c_str();
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, DataScriptFails,
                         ::testing::Values(HostileCase::kResetMidBody, HostileCase::kRedirectLoop,
                                           HostileCase::kHugeBody, HostileCase::kHugeHeaderLine,
                                           HostileCase::kBinaryGarbage, HostileCase::kHttp09,
                                           HostileCase::kNotHttpStatusLine),
                         [](const auto& info) { return std::string(HostileCaseName(info.param)); });

// Table rows ("<tr><td>...</tr>") that arrived whole in `bytes`.
std::size_t WholeRowsIn(const std::string& bytes) {
  std::size_t rows = 0;
  for (std::size_t at = bytes.find("<tr><td>"); at != std::string::npos;
       at = bytes.find("<tr><td>", at + 1)) {
    rows += bytes.find("</tr>", at) != std::string::npos;
  }
  return rows;
}

TEST(HostileQuery, APageResetTwiceIsListedAndTheOtherPagesCount) {
  HostileOptions options;
  options.firstPage = 2;
  options.lastPage = 2;
  HostileService service(HostileCase::kResetMidBody, options);
  const QueryRun run = Query(service, "reset page 2", seconds(20));

  // The rows of the cut page that did arrive whole count, as they would from
  // any page (the service sends the first half of the page, then resets).
  const std::string pageTwo = service.data().TablePage("000001", 2, 20, "", "");
  const std::size_t arrived = WholeRowsIn(pageTwo.substr(0, pageTwo.size() / 2));
  ASSERT_GT(arrived, 0u);
  ASSERT_LT(arrived, 20u);
  std::vector<FundDay> counted = DaySlice(service, 0, 20 + arrived);
  const std::vector<FundDay> third = DaySlice(service, 40, 60);
  counted.insert(counted.end(), third.begin(), third.end());
  ExpectLabels(run.view, counted);
  EXPECT_EQ(run.result.source, HistorySource::kTablePages);
  ASSERT_EQ(run.result.failedPages.size(), 1u);
  EXPECT_EQ(run.result.failedPages[0].what, Utf8Literal("净值表第 2 页"));
  EXPECT_TRUE(Contains(run.view.LastStatus(), "统计不完整"));
  EXPECT_TRUE(Contains(run.view.LastStatus(), "净值表第 2 页"));
  std::size_t pageTwoRequests = 0;
  for (const std::string& target : service.RequestTargets()) {
    pageTwoRequests += target.find("&page=2&") != std::string::npos;
  }
  EXPECT_EQ(pageTwoRequests, 2u);  // asked once more, then given up
}

// A 200 MB answer is read up to the body cap (64 MiB) and dropped; the query
// holds at most one and a half times the largest body it accepts.
TEST(HostileQuery, AHugeBodyPeaksBelowOneAndAHalfBodyCaps) {
  HostileService service(HostileCase::kHugeBody);
  const QueryRun run = Query(service, "200 MB body", seconds(60));

  EXPECT_EQ(run.result.source, HistorySource::kDataScript);
  if (!run.peakGrowth) GTEST_SKIP() << kNoMemoryFigures;
  EXPECT_LT(*run.peakGrowth, 96ull << 20) << "peak growth " << (*run.peakGrowth >> 20) << " MiB";
}

TEST(HostileQuery, APageResetOnceIsWholeOnItsRetry) {
  HostileOptions options;
  options.firstPage = 2;
  options.lastPage = 2;
  options.times = 1;
  HostileService service(HostileCase::kResetMidBody, options);
  const QueryRun run = Query(service, "reset page 2 once", seconds(20));

  ExpectLabels(run.view, FundDays(service));
  EXPECT_TRUE(run.result.failedPages.empty());
  ExpectStatus(run.view, "完成：共统计 " + std::to_string(CountedDays(FundDays(service))) +
                             " 天，数据来自净值表页");
}

// A page count no history has, with rows on every page: the loop stops at the
// most pages a real history can hold and says so.
// A page count no history has, with rows on every page (page p holds the
// fund's page (p - 1) % 3 + 1): the loop follows it only while pages bring
// new rows, so the runaway count never multiplies days; the count is partial
// and says why.
class ImpossiblePageCount : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ImpossiblePageCount, StopsWhenPagesOnlyRepeat) {
  HostileService service(GetParam());
  const QueryRun run = Query(service, HostileCaseName(GetParam()), seconds(20));

  ExpectLabels(run.view, FundDays(service));  // the three real pages, once
  EXPECT_EQ(run.result.pagesFetched, 4);      // the fourth only repeats the first
  EXPECT_TRUE(run.result.pageCountDisbelieved);
  EXPECT_EQ(run.result.Completeness(), Completeness::kPartial);
  EXPECT_TRUE(Contains(run.view.LastStatus(), "部分完成"));
  EXPECT_TRUE(Contains(run.view.LastStatus(), "不可信"));
  // Page 1 once for its count, then pages 1 to 4.
  EXPECT_EQ(CountPath(service.Requests(), "/f10/F10DataApi.aspx"), 5u);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ImpossiblePageCount,
                         ::testing::Values(HostileCase::kPagesInt32Max,
                                           HostileCase::kPagesTwentyDigits),
                         [](const auto& info) { return std::string(HostileCaseName(info.param)); });

// A count below zero with rows on page 1: no page is fetched (as for any
// count below 1), and the service's count is told as unbelievable, not as
// a range without days.
TEST(HostileQuery, ANegativePageCountFetchesNoPageAndIsNotBelieved) {
  HostileService service(HostileCase::kPagesNegative);
  const QueryRun run = Query(service, "pages:-5", seconds(10));

  ExpectLabels(run.view, {});
  EXPECT_EQ(run.result.outcome, QueryOutcome::kRequestFailed);
  EXPECT_EQ(run.result.Completeness(), Completeness::kFailed);
  ExpectStatus(run.view, "请求失败（净值表第 1 页）：服务给出的页数 -5 不可信");
  EXPECT_EQ(service.RequestCount(), 2u);
}

TEST(HostileQuery, EmptyPagesWithoutEndStopAfterFiveInARow) {
  HostileService service(HostileCase::kEmptyPagesWithoutEnd);
  const QueryRun run = Query(service, "empty pages", seconds(10));

  ExpectLabels(run.view, DaySlice(service, 0, 20));
  EXPECT_EQ(run.result.pagesFetched, 1 + kFruitlessPagesInARow);
  EXPECT_TRUE(run.result.pageCountDisbelieved);
  EXPECT_TRUE(Contains(run.view.LastStatus(), "不可信"));
  EXPECT_EQ(service.RequestCount(), 2u + 1 + kFruitlessPagesInARow);
}

// The JSON history in the service's present shape, misbehaving.
HostileOptions JsonHistoryHostile() {
  HostileOptions options;
  options.shape = ServiceShape::kJsonHistory;
  options.target = HostileTarget::kHistoryPages;
  return options;
}

TEST(HostileQuery, EnormousTotalCountEndsWhenPagesRepeat) {
  HostileService service(HostileCase::kPagesInt32Max, JsonHistoryHostile());
  const QueryRun run = Query(service, "TotalCount 2147483647", seconds(20));

  // Pages 1 to 3 bring the 60 days; page 4 brings page 1's again: nothing new.
  ExpectLabels(run.view, FundDays(service));
  EXPECT_EQ(run.result.source, HistorySource::kJsonHistory);
  EXPECT_EQ(CountPath(service.Requests(), "/f10/lsjz"), 4u);
  EXPECT_TRUE(run.result.pageCountDisbelieved);
}

TEST(HostileQuery, EmptyJsonPagesEndTheLoop) {
  HostileService service(HostileCase::kEmptyPagesWithoutEnd, JsonHistoryHostile());
  const QueryRun run = Query(service, "empty JSON pages", seconds(20));

  ExpectLabels(run.view, DaySlice(service, 0, 20));
  EXPECT_EQ(CountPath(service.Requests(), "/f10/lsjz"), 2u);
}

// A fund list that answers 200 with garbage is no fund list: the list has
// failed (not the user's code), and the history still counts.
TEST(HostileQuery, AGarbageFundListIsUnreadableNotAnUnknownCode) {
  HostileOptions options;
  options.target = HostileTarget::kFundList;
  HostileService service(HostileCase::kBinaryGarbage, options);
  const QueryRun run = Query(service, "garbage fund list", seconds(20));

  EXPECT_EQ(run.result.outcome, QueryOutcome::kDone);
  EXPECT_TRUE(run.result.fundListFailed);
  EXPECT_FALSE(run.result.codeNotListed);
  ExpectLabels(run.view, FundDays(service));
  EXPECT_TRUE(Contains(run.view.LastStatus(), "基金列表不可用（应答不是基金列表）"))
      << run.view.LastStatus().c_str();
}

// The slow ones: a time-out has to pass (30 s a phase, 60 s a whole exchange).

TEST(HostileQuery, ATricklingFundListEndsAtTheExchangeLimitAndTheHistoryStillCounts) {
  HostileOptions options;
  options.target = HostileTarget::kFundList;
  HostileService service(HostileCase::kTrickle, options);
  const QueryRun run = Query(service, "trickling fund list", seconds(90));

  EXPECT_GE(run.took, seconds(30));
  // The bytes that came before the limit (one each 300 ms) hold the fund's
  // entry, which opens the list, so the name still shows, as from a cut list.
  EXPECT_EQ(run.view.LabelText(ResultLabel::标签基金名称), Utf8Literal("华夏成长混合混合型灵活"));
  ExpectLabels(run.view, FundDays(service));
  EXPECT_TRUE(run.result.fundListFailed);
  EXPECT_TRUE(Contains(run.view.LastStatus(), "基金列表不可用"));
}

TEST(HostileQuery, AStalledPageIsAskedOnceMoreThenListedAsFailed) {
  HostileOptions options;
  options.firstPage = 3;
  HostileService service(HostileCase::kStallAfterHeaders, options);
  const QueryRun run = Query(service, "stalled page 3", seconds(150));

  ExpectLabels(run.view, DaySlice(service, 0, 40));
  ASSERT_EQ(run.result.failedPages.size(), 1u);
  EXPECT_EQ(run.result.failedPages[0].what, Utf8Literal("净值表第 3 页"));
  EXPECT_TRUE(Contains(run.view.LastStatus(), "统计不完整"));
}

// The service in its present shape, whose JSON history page 2 answers
// something unreadable: the page is asked for once more, then listed as
// failed; pages 1 and 3 count, and the query ends.
struct UnreadablePage {
  std::string name;
  HistoryFault fault;
  std::size_t timesAsked;
};

class UnreadableHistoryPage : public ::testing::TestWithParam<UnreadablePage> {};

TEST_P(UnreadableHistoryPage, IsListedAndTheOtherPagesCount) {
  FakeFundData data;
  data.AddFund(
      MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(60, 2020, 9, 24, 23)));
  FakeFundServiceOptions options;
  options.shape = ServiceShape::kJsonHistory;
  options.scriptBytes = 2'000;
  options.serveDataScript = false;
  FakeFundService service(std::move(data), options);
  service.SetHistoryFault(2, GetParam().fault);
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, Text("000001"));
  view.SetSinceInceptionChecked(true);
  QueryResult result;
  {
    Watchdog watchdog(GetParam().name.c_str(), seconds(20));
    QuerySession session = testing_support::QuickSession(Text(service.BaseUrl()));
    result = QueryFund(view, session);
  }

  const std::vector<FundDay>& days = service.data().Find("000001")->days;
  std::vector<FundDay> counted(days.begin(), days.begin() + 20);
  counted.insert(counted.end(), days.begin() + 40, days.end());
  ExpectLabels(view, counted);
  EXPECT_EQ(result.source, HistorySource::kJsonHistory);
  ASSERT_EQ(result.failedPages.size(), 1u);
  EXPECT_EQ(result.failedPages[0].what, Utf8Literal("历史净值第 2 页"));
  EXPECT_TRUE(Contains(view.LastStatus(), "统计不完整"));
  std::size_t pageTwo = 0;
  for (const std::string& target : service.RequestTargets()) {
    pageTwo += target.find("pageIndex=2&") != std::string::npos;
  }
  EXPECT_EQ(pageTwo, GetParam().timesAsked);
}

std::vector<UnreadablePage> UnreadablePages() {
  const std::vector<FundDay> rows = MakeTradingDays(20, 2020, 8, 26, 23);
  std::vector<UnreadablePage> pages;
  for (HistoryOddity oddity : {HistoryOddity::kNotJson, HistoryOddity::kTruncated,
                               HistoryOddity::kDataString, HistoryOddity::kListNotArray}) {
    // A Data that is no object is the service refusing (throttling): asked
    // again after each of the three pauses; anything else once more.
    const std::size_t asked = oddity == HistoryOddity::kDataString ? 4 : 2;
    pages.push_back({HistoryOddityName(oddity),
                     {HistoryFault::Kind::kBody, OddHistoryBody(oddity, rows, 60), -1},
                     asked});
  }
  pages.push_back({"ServerError", {HistoryFault::Kind::kServerError, "", -1}, 2});
  pages.push_back({"CutMidBody", {HistoryFault::Kind::kCloseMidBody, "", -1}, 2});
  return pages;
}

INSTANTIATE_TEST_SUITE_P(Fake, UnreadableHistoryPage, ::testing::ValuesIn(UnreadablePages()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

}  // namespace dalvex
