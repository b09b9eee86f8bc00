// Whole queries against a fake of today's service: the table page is retired,
// the fund's data script holds the whole history, the JSON history pages are
// the fallback, the fund list carries validators and the service throttles
// clients that ask fast.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/quick_retry.h"
#include "testing/recording_view.h"
#include "testing/time_zone.h"
#include "text/utf8_literal.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 标签基金名称 the fund's name.
namespace dalvex {
namespace {

using testing_support::ExpectedHistoryStatistics;
using testing_support::FakeFund;
using testing_support::FakeFundData;
using testing_support::FakeFundService;
using testing_support::FakeFundServiceOptions;
using testing_support::FundDay;
using testing_support::HttpRequest;
using testing_support::MakeFund;
using testing_support::MakeTradingDays;
using testing_support::PathOf;
using testing_support::QuickSession;
using testing_support::ServiceShape;

constexpr const char* kCode = "161725";

FakeFundData TodaysData(int days = 256) {
  FakeFundData data;
  data.AddFund(MakeFund(kCode, "招商中证白酒指数(LOF)A", "指数型-股票",
                        MakeTradingDays(days, 2026, 12, 11, 5)));
  FakeFund money =
      MakeFund("000198", "天弘余额宝货币", "货币型-普通货币", MakeTradingDays(40, 2026, 12, 11, 6));
  money.moneyMarket = true;
  data.AddFund(money);
  return data;
}

FakeFundServiceOptions Todays() {
  FakeFundServiceOptions options;
  options.shape = ServiceShape::kJsonHistory;
  options.scriptBytes = 20'000;
  return options;
}

RecordingView ViewFor(const char* code) {
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, Text(code));
  return view;
}

void ExpectStatistics(const RecordingView& view, const std::vector<FundDay>& days) {
  const auto expected = ExpectedHistoryStatistics(days);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(view.LabelText(RiseLabel(k)), Utf8Literal(expected[k - 1])) << "rise " << k;
    EXPECT_EQ(view.LabelText(FallLabel(k)), Utf8Literal(expected[4 + k])) << "fall " << k;
    EXPECT_EQ(view.LabelText(DayCountLabel(k)), Utf8Literal(expected[9 + k])) << "days " << k;
  }
}

std::size_t Count(const std::vector<HttpRequest>& requests, const std::string& prefix) {
  std::size_t count = 0;
  for (const HttpRequest& request : requests) count += request.target.rfind(prefix, 0) == 0;
  return count;
}

bool StatusSays(const RecordingView& view, const char* utf8) {
  return view.LastStatus().find(Utf8Literal(utf8)) != Text::npos;
}

TEST(DataScriptQuery, TheWholeHistoryComesInOneRequestAndALaterQueryCostsTwo) {
  FakeFundService service(TodaysData(), Todays());
  QuerySession session = QuickSession(Text(service.BaseUrl()));

  RecordingView first = ViewFor(kCode);
  const QueryResult result = QueryFund(first, session);
  EXPECT_EQ(result.outcome, QueryOutcome::kDone);
  EXPECT_EQ(result.source, HistorySource::kDataScript);
  ExpectStatistics(first, service.data().Find(kCode)->days);
  EXPECT_TRUE(StatusSays(first, "数据来自基金数据脚本")) << first.LastStatus().c_str();
  EXPECT_EQ(result.listName, Utf8Literal("招商中证白酒指数(LOF)A"));
  EXPECT_EQ(result.listType, Utf8Literal("指数型-股票"));
  // The list, the table page (its 302 and the 404 it leads to), the script.
  std::vector<HttpRequest> requests = service.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].target, "/js/fundcode_search.js");
  EXPECT_EQ(PathOf(requests[1].target), "/f10/F10DataApi.aspx");
  EXPECT_EQ(requests[3].target, "/pingzhongdata/161725.js");
  // The Referer a browser sends from the fund's page, whatever host answers.
  EXPECT_EQ(requests[3].Header("Referer").value_or(""), "http://fund.eastmoney.com/161725.html");

  RecordingView second = ViewFor(kCode);
  const QueryResult again = QueryFund(second, session);
  requests = service.Requests();
  ASSERT_EQ(requests.size(), 6u);
  // The kept list is asked for conditionally; the service answers 304.
  EXPECT_EQ(requests[4].target, "/js/fundcode_search.js");
  EXPECT_TRUE(requests[4].Header("If-None-Match").has_value());
  EXPECT_EQ(requests[5].target, "/pingzhongdata/161725.js");
  EXPECT_EQ(again.outcome, QueryOutcome::kDone);
  EXPECT_EQ(second.LabelText(ResultLabel::标签基金名称),
            first.LabelText(ResultLabel::标签基金名称));
  EXPECT_FALSE(second.LabelText(ResultLabel::标签基金名称).empty());
  ExpectStatistics(second, service.data().Find(kCode)->days);
}

TEST(DataScriptQuery, AListWithoutValidatorsIsAskedForWholeEveryTime) {
  FakeFundServiceOptions options = Todays();
  options.listValidators = false;
  FakeFundService service(TodaysData(), options);
  QuerySession session = QuickSession(Text(service.BaseUrl()));
  RecordingView first = ViewFor(kCode);
  QueryFund(first, session);
  EXPECT_FALSE(session.fundList);  // nothing to revalidate it with: not kept
  RecordingView second = ViewFor(kCode);
  QueryFund(second, session);
  for (const HttpRequest& request : service.Requests()) {
    EXPECT_FALSE(request.Header("If-None-Match").has_value());
    EXPECT_FALSE(request.Header("If-Modified-Since").has_value());
  }
  EXPECT_EQ(second.LabelText(ResultLabel::标签基金名称),
            first.LabelText(ResultLabel::标签基金名称));
}

TEST(DataScriptQuery, TheRangeIsCutFromTheWholeSeriesByDate) {
  FakeFundService service(TodaysData(), Todays());
  QuerySession session = QuickSession(Text(service.BaseUrl()));
  RecordingView view = ViewFor(kCode);
  view.SetSinceInceptionChecked(false);
  view.SetInput(InputBox::编辑框1开始, "2026-06-01");
  view.SetInput(InputBox::编辑框1结束, "2026-09-30");
  const QueryResult result = QueryFund(view, session);
  const std::vector<FundDay> inRange =
      service.data().DaysInRange(kCode, "2026-06-01", "2026-09-30");
  ASSERT_GT(inRange.size(), 50u);
  EXPECT_EQ(result.days.size(), inRange.size());
  EXPECT_EQ(DateTextOf(result.days.front().dayNumber), Text(inRange.front().DateText().c_str()));
  EXPECT_EQ(DateTextOf(result.days.back().dayNumber), Text(inRange.back().DateText().c_str()));
  ExpectStatistics(view, inRange);
}

// The date of a point is Beijing's, whatever zone the machine is in.
TEST(DataScriptQuery, TheLabelsDoNotDependOnTheMachinesTimeZone) {
  FakeFundService service(TodaysData(), Todays());
  for (const char* zone :
       {testing_support::kNewYorkZone, testing_support::kShanghaiZone, testing_support::kUtcZone}) {
    const testing_support::ScopedTimeZone scoped(zone);
    QuerySession session = QuickSession(Text(service.BaseUrl()));
    RecordingView view = ViewFor(kCode);
    QueryFund(view, session);
    ExpectStatistics(view, service.data().Find(kCode)->days);
  }
}

TEST(DataScriptQuery, AMoneyFundSaysThereIsNothingToCount) {
  for (const bool script : {true, false}) {
    SCOPED_TRACE(script ? "from its data script" : "from the JSON history's fund type");
    FakeFundServiceOptions options = Todays();
    options.serveDataScript = script;
    FakeFundService service(TodaysData(), options);
    QuerySession session = QuickSession(Text(service.BaseUrl()));
    RecordingView view = ViewFor("000198");
    const QueryResult result = QueryFund(view, session);
    EXPECT_EQ(result.outcome, QueryOutcome::kMoneyFund);
    EXPECT_TRUE(StatusSays(view, "货币基金")) << view.LastStatus().c_str();
    EXPECT_EQ(result.CountedDays(), 0);
  }
}

TEST(DataScriptQuery, AnUnknownCodeIsToldAsSuch) {
  FakeFundService service(TodaysData(), Todays());
  QuerySession session = QuickSession(Text(service.BaseUrl()));
  RecordingView view = ViewFor("999999");
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(result.outcome, QueryOutcome::kUnknownCode);
  EXPECT_EQ(view.LastStatus(), Utf8Literal("基金列表中没有代码“999999”"));
}

// Every third history request is refused (HTTP 200 with "Data": null): the
// query waits and asks again, and counts every day.
TEST(DataScriptQuery, AServiceThrottlingEveryThirdRequestStillGivesEveryDay) {
  FakeFundServiceOptions options = Todays();
  options.serveDataScript = false;  // the paged path, where throttling bites
  options.throttleEvery = 3;
  FakeFundService service(TodaysData(), options);
  QuerySession session = QuickSession(Text(service.BaseUrl()));
  RecordingView view = ViewFor(kCode);
  const QueryResult result = QueryFund(view, session);

  EXPECT_EQ(result.outcome, QueryOutcome::kDone);
  EXPECT_TRUE(result.failedPages.empty());
  EXPECT_EQ(result.days.size(), 256u);
  ExpectStatistics(view, service.data().Find(kCode)->days);
  EXPECT_GT(service.ThrottledCount(), 0u);
  EXPECT_EQ(result.throttledAnswers, static_cast<std::int64_t>(service.ThrottledCount()));
  // The pauses are in the request log: a refused page is asked again no
  // sooner than the first pause.
  const std::vector<HttpRequest> requests = service.Requests();
  for (std::size_t i = 1; i < requests.size(); ++i) {
    if (requests[i].target == requests[i - 1].target) {
      EXPECT_GE(requests[i].arrived - requests[i - 1].arrived, std::chrono::milliseconds(20))
          << requests[i].target;
    }
  }
}

TEST(DataScriptQuery, AServiceThatAlwaysThrottlesEndsWithTheFailureTold) {
  FakeFundServiceOptions options = Todays();
  options.throttleEvery = 1;
  FakeFundService service(TodaysData(), options);
  QuerySession session = QuickSession(Text(service.BaseUrl()));
  RecordingView view = ViewFor(kCode);
  const QueryResult result = QueryFund(view, session);

  EXPECT_EQ(result.outcome, QueryOutcome::kRequestFailed);
  EXPECT_EQ(result.CountedDays(), 0);
  // The script and the first JSON page, each asked four times.
  EXPECT_EQ(Count(service.Requests(), "/pingzhongdata/"), 4u);
  EXPECT_EQ(Count(service.Requests(), "/f10/lsjz"), 4u);
  EXPECT_TRUE(StatusSays(view, "请求失败")) << view.LastStatus().c_str();
  EXPECT_TRUE(StatusSays(view, "限流"));
}

// A script that is throttled only at first: the query waits and the script
// then counts.
TEST(DataScriptQuery, AThrottledScriptIsAskedAgainAfterAPause) {
  FakeFundServiceOptions options = Todays();
  options.throttleEvery = 1;
  FakeFundService service(TodaysData(), options);
  QuerySession session = QuickSession(Text(service.BaseUrl()));
  bool relented = false;
  // The view's status is the one hook between the tries: once the query says
  // it waits, the service relents.
  RecordingView view = ViewFor(kCode);
  view.OnStatus([&](const Text& status) {
    if (!relented && status.find(Utf8Literal("服务限流，等待")) != Text::npos) {
      relented = true;
      service.SetThrottleEvery(0);
    }
  });
  const QueryResult result = QueryFund(view, session);
  EXPECT_TRUE(relented);
  EXPECT_EQ(result.source, HistorySource::kDataScript);
  EXPECT_EQ(Count(service.Requests(), "/pingzhongdata/"), 2u);
  ExpectStatistics(view, service.data().Find(kCode)->days);
}

}  // namespace
}  // namespace dalvex
