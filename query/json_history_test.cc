// QueryFund against a service whose table page is retired and whose data
// script is missing (404): the history comes from the JSON history service.
// The service here is a small scripted one, so each test can shape exactly
// the answers it needs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "present/form_query.h"
#include "present/status_text.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/loopback_server.h"
#include "testing/quick_retry.h"
#include "testing/recording_view.h"
#include "text/encoding.h"
#include "text/utf8_literal.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 标签基金名称 the fund's name.
namespace dalvex {
namespace {

using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::OkResponse;
using testing_support::QueryValue;
using testing_support::ResponseScript;
using testing_support::SimpleResponse;

const char kFundList[] =
    R"(var r = [["000001","HXCZHH","华夏成长混合","混合型-灵活","HUAXIACHENGZHANGHUNHE"],)"
    R"(["110022","YFDXFHYGP","易方达消费行业股票","股票型","YIFANGDA"]];)";

std::string JsonRow(const std::string& date, const std::string& change) {
  return R"({"FSRQ":")" + date + R"(","DWJZ":"1.0000","LJJZ":"1.0000","JZZZL":")" + change +
         R"(","SGZT":"开放申购"})";
}

std::string JsonPage(const std::vector<std::string>& rows, long long total) {
  std::string list;
  for (const std::string& row : rows) list += (list.empty() ? "" : ",") + row;
  return R"({"Data":{"LSJZList":[)" + list +
         R"(],"FundType":"001"},"ErrCode":0,"ErrMsg":null,"TotalCount":)" + std::to_string(total) +
         R"(,"PageSize":20,"PageIndex":1})";
}

// The present service: the fund list, the table page retired (404), and the
// JSON history answered by `history` (given the page index and the request).
class RetiredTableService {
 public:
  using HistoryAnswer = std::function<ResponseScript(int page, const HttpRequest&)>;
  explicit RetiredTableService(HistoryAnswer history)
      : history_(std::move(history)), server_([this](const HttpRequest& r) { return Answer(r); }) {}

  Text Base() const { return Text(server_.BaseUrl().c_str()); }
  std::vector<HttpRequest> Requests() const { return server_.Requests(); }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const HttpRequest& r : server_.Requests()) paths.push_back(r.target);
    return paths;
  }
  int HistoryRequests() const {
    int count = 0;
    for (const HttpRequest& r : server_.Requests()) count += r.target.rfind("/f10/lsjz?", 0) == 0;
    return count;
  }

 private:
  ResponseScript Answer(const HttpRequest& request) {
    if (request.target == "/js/fundcode_search.js") return OkResponse(kFundList);
    if (request.target.rfind("/f10/F10DataApi.aspx", 0) == 0) {
      return SimpleResponse(404, "Not Found", {}, "<html>gone</html>");
    }
    if (request.target.rfind("/f10/lsjz?", 0) == 0) {
      return history_(std::stoi("0" + QueryValue(request.target, "pageIndex")), request);
    }
    return SimpleResponse(404, "Not Found", {}, "");
  }

  HistoryAnswer history_;
  LoopbackServer server_;
};

// `count` consecutive weekdays ending 2020-09-25 (a Friday), newest first,
// alternately rising and falling, served 20 a page.
std::vector<std::string> Weekdays(int count) {
  std::vector<std::string> rows;
  int year = 2020, month = 9, day = 25, weekday = 5;  // Friday
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  while (static_cast<int>(rows.size()) < count) {
    if (weekday >= 1 && weekday <= 5) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
      rows.push_back(JsonRow(date, rows.size() % 2 ? "-0.50" : "1.20"));
    }
    weekday = (weekday + 6) % 7;
    if (--day == 0) {
      if (--month == 0) month = 12, --year;
      day = kDays[month - 1] - (month == 2 && year % 4 != 0 ? 1 : 0);
    }
  }
  return rows;
}

ResponseScript Slice(const std::vector<std::string>& rows, int page, int perPage, long long total) {
  std::vector<std::string> slice;
  for (int i = (page - 1) * perPage; i < page * perPage && i < static_cast<int>(rows.size()); ++i) {
    slice.push_back(rows[static_cast<std::size_t>(i)]);
  }
  return OkResponse(JsonPage(slice, total));
}

RecordingView ViewFor(const char* code) {
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, code);
  return view;
}

TEST(JsonHistory, FetchesEveryPageWithTheRefererAndCountsEachDayOnce) {
  const std::vector<std::string> rows = Weekdays(95);  // 5 pages of 20
  RetiredTableService service(
      [&](int page, const HttpRequest&) { return Slice(rows, page, 20, 95); });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());

  const QueryResult result = QueryFund(view, session);

  // The fund list, the table page once, the data script (missing), then the
  // JSON pages 1 to 5.
  const std::vector<std::string> paths = service.Paths();
  const std::vector<HttpRequest> requests = service.Requests();
  ASSERT_EQ(paths.size(), 8u);
  EXPECT_EQ(paths[0], "/js/fundcode_search.js");
  EXPECT_EQ(paths[1], "/f10/F10DataApi.aspx?type=lsjz&code=000001&page=1&per=40");
  EXPECT_EQ(paths[2], "/pingzhongdata/000001.js");
  EXPECT_EQ(requests[2].Header("Referer").value_or(""), "http://fund.eastmoney.com/000001.html");
  for (int page = 1; page <= 5; ++page) {
    EXPECT_EQ(paths[2 + page],
              "/f10/lsjz?fundCode=000001&pageIndex=" + std::to_string(page) + "&pageSize=20");
    // The Referer names the service's own page, whatever host answers.
    const HttpRequest& request = requests[static_cast<std::size_t>(2 + page)];
    EXPECT_EQ(request.Header("Referer").value_or(""),
              "http://fundf10.eastmoney.com/jjjz_000001.html");
  }
  EXPECT_EQ(result.outcome, QueryOutcome::kDone);
  EXPECT_EQ(result.source, HistorySource::kJsonHistory);
  EXPECT_EQ(result.days.size(), 95u);
  EXPECT_EQ(result.CountedDays(), 95);
  EXPECT_TRUE(session.tablePageRetired);
  // 95 weekdays from a Friday back: 19 of each; rises on even positions.
  // Fridays are positions 0, 5, 10, ...: 10 rises and 9 falls.
  EXPECT_EQ(view.LabelText(DayCountLabel(5)), Text("19"));
  EXPECT_EQ(view.LabelText(RiseLabel(5)), Text("52.63%"));
  EXPECT_EQ(view.LabelText(FallLabel(5)), Text("47.37%"));
  EXPECT_EQ(view.LabelText(ResultLabel::标签基金名称), Utf8Literal("华夏成长混合混合型灵活"));
  EXPECT_EQ(view.LastStatus(), FinalStatus(result));
  EXPECT_NE(view.LastStatus().find(Utf8Literal("95 天")), Text::npos);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("历史净值接口")), Text::npos);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("基金数据脚本不可用：404 Not Found")), Text::npos);
  // Progress told before every request: the script, then 0 (unknown)
  // before page 1, then 5.
  ASSERT_EQ(view.progress().size(), 6u);
  EXPECT_EQ(view.progress()[1], std::make_pair(std::int64_t{1}, std::int64_t{0}));
  EXPECT_EQ(view.progress()[5], std::make_pair(std::int64_t{5}, std::int64_t{5}));
}

TEST(JsonHistory, ALaterQueryOfTheSessionSkipsTheRetiredTablePage) {
  const std::vector<std::string> rows = Weekdays(30);
  RetiredTableService service(
      [&](int page, const HttpRequest&) { return Slice(rows, page, 20, 30); });
  QuerySession session = testing_support::QuickSession(service.Base());
  RecordingView first = ViewFor("000001");
  QueryFund(first, session);
  const std::size_t before = service.Paths().size();
  RecordingView second = ViewFor("000001");
  const QueryResult result = QueryFund(second, session);

  const std::vector<std::string> paths = service.Paths();
  // The list, the script and two JSON pages, no table page.
  ASSERT_EQ(paths.size(), before + 4);
  EXPECT_EQ(paths[before], "/js/fundcode_search.js");
  EXPECT_EQ(paths[before + 1], "/pingzhongdata/000001.js");
  EXPECT_EQ(paths[before + 2].rfind("/f10/lsjz?", 0), 0u);
  EXPECT_EQ(result.days.size(), 30u);
}

// The table page takes the dates as typed (encoded); once it is retired, a
// range that is none asks for no history at all and the status says why.
TEST(JsonHistory, TheRangeGoesOutAsTypedButEncodedAndNoDateCountsNothing) {
  const std::vector<std::string> rows = Weekdays(3);
  RetiredTableService service(
      [&](int page, const HttpRequest&) { return Slice(rows, page, 20, 3); });
  RecordingView view = ViewFor("000001");
  view.SetSinceInceptionChecked(false);
  view.SetInput(InputBox::编辑框1开始, "2020-01-01");
  view.SetInput(InputBox::编辑框1结束, "2020-12-31#x");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  const std::vector<std::string> paths = service.Paths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1],
            "/f10/F10DataApi.aspx?type=lsjz&code=000001&page=1&per=40&sdate=2020-01-01&edate="
            "2020-12-31%23x");
  EXPECT_EQ(result.startDate, Text("2020-01-01"));
  EXPECT_EQ(result.outcome, QueryOutcome::kBadRange);
  EXPECT_TRUE(result.days.empty());
  EXPECT_EQ(AnsiToUtf8(view.LastStatus()), "日期有误：结束日期“2020-12-31#x”不是日期，未统计");
}

// How a page loop ends on answers no real service gives. Each case states the
// most requests it may take.
struct LoopCase {
  const char* name;
  std::function<ResponseScript(int page)> answer;
  int maxHistoryRequests;
  std::size_t days;
  QueryOutcome outcome;
};

class JsonLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(JsonLoopTest, Ends) {
  const LoopCase& c = GetParam();
  RetiredTableService service([&](int page, const HttpRequest&) { return c.answer(page); });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_LE(service.HistoryRequests(), c.maxHistoryRequests);
  EXPECT_EQ(result.days.size(), c.days);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_FALSE(view.LastStatus().empty());
}

const std::vector<std::string> kForty = Weekdays(40);

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonLoopTest,
    ::testing::Values(
        // The same page whatever is asked: page 2 brings nothing new.
        LoopCase{"RepeatsThePreviousPage", [](int) { return Slice(kForty, 1, 20, 40); }, 2, 20,
                 QueryOutcome::kDone},
        // A count far beyond the rows: stops at the first page without rows.
        LoopCase{"EnormousTotalCount",
                 [](int page) { return Slice(kForty, page, 20, 99999999999LL); }, 3, 40,
                 QueryOutcome::kDone},
        LoopCase{"NegativeTotalCount", [](int page) { return Slice(kForty, page, 20, -5); }, 1, 20,
                 QueryOutcome::kDone},
        LoopCase{"ZeroTotalCountNoRows", [](int) { return OkResponse(JsonPage({}, 0)); }, 1, 0,
                 QueryOutcome::kNoRows},
        // The page cap is 20 rows: 40 rows and a count of 40 take two pages,
        // even though page 1 delivered fewer rows than were asked for.
        LoopCase{"FollowsRowsNotTheAskedSize", [](int page) { return Slice(kForty, page, 20, 40); },
                 2, 40, QueryOutcome::kDone},
        // Ten rows a page: the count implies four pages.
        LoopCase{"SmallerPages", [](int page) { return Slice(kForty, page, 10, 40); }, 4, 40,
                 QueryOutcome::kDone},
        LoopCase{"NotJson", [](int) { return OkResponse("<html>oops</html>"); }, 2, 0,
                 QueryOutcome::kRequestFailed},
        // Refusals (throttling): page 1 and one try after each of the three
        // pauses.
        LoopCase{"DataIsAString",
                 [](int) { return OkResponse(R"({"Data":"x","ErrCode":0,"TotalCount":5})"); }, 4, 0,
                 QueryOutcome::kRequestFailed},
        LoopCase{"ErrorObject",
                 [](int) {
                   return OkResponse(R"({"Data":"","ErrCode":-999,"ErrMsg":"err","TotalCount":0})");
                 },
                 4, 0, QueryOutcome::kRequestFailed},
        LoopCase{"ServerError",
                 [](int) { return SimpleResponse(500, "Internal Server Error", {}, ""); }, 2, 0,
                 QueryOutcome::kRequestFailed}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(JsonHistory, APageWithoutRowsBeforeTheAnnouncedCountEndsTheLoopAndSaysTheDaysAreMissing) {
  const std::vector<std::string> rows = Weekdays(60);
  std::map<int, int> asked;
  RetiredTableService service([&](int page, const HttpRequest&) {
    ++asked[page];
    if (page == 2) return OkResponse(JsonPage({}, 60));
    return Slice(rows, page, 20, 60);
  });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(asked[3], 0);  // no new rows on page 2: the loop ends there
  EXPECT_EQ(result.days.size(), 20u);
  EXPECT_EQ(result.rowsAnnounced, 60);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("统计不完整：服务报告 60 条，只收到 20 条")),
            Text::npos)
      << view.LastStatus();
}

// The service throttles a client that asks fast: its HTTP 200 answer with
// "Data": null is a refused page, asked again after a growing pause, never
// the end of the history.
TEST(JsonHistory, AThrottledPageIsAskedAgainAfterGrowingPausesAndEveryDayCounts) {
  const std::vector<std::string> rows = Weekdays(60);
  std::map<int, int> asked;
  RetiredTableService service([&](int page, const HttpRequest&) {
    if (page == 2 && ++asked[page] <= 2) {
      return OkResponse(R"({"Data":null,"ErrCode":0,"TotalCount":0})");
    }
    return Slice(rows, page, 20, 60);
  });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(result.days.size(), 60u);
  EXPECT_TRUE(result.failedPages.empty());
  EXPECT_EQ(result.throttledAnswers, 2);
  EXPECT_EQ(result.outcome, QueryOutcome::kDone);

  // The request log shows the pauses: page 2's three answers at least 20 ms
  // and then 40 ms apart.
  std::vector<std::chrono::steady_clock::time_point> page2;
  for (const HttpRequest& request : service.Requests()) {
    if (QueryValue(request.target, "pageIndex") == "2") page2.push_back(request.arrived);
  }
  ASSERT_EQ(page2.size(), 3u);
  EXPECT_GE(page2[1] - page2[0], std::chrono::milliseconds(20));
  EXPECT_GE(page2[2] - page2[1], std::chrono::milliseconds(40));
  // The status line said it was waiting, and how the query ended.
  bool toldWaiting = false;
  for (const Text& status : view.statuses()) {
    toldWaiting = toldWaiting || status.find(Utf8Literal("服务限流，等待")) != Text::npos;
  }
  EXPECT_TRUE(toldWaiting);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("服务限流 2 次")), Text::npos) << view.LastStatus();
}

TEST(JsonHistory, AServiceThatAlwaysThrottlesEndsWithTheFailureTold) {
  const std::vector<std::string> rows = Weekdays(60);
  RetiredTableService service([&](int page, const HttpRequest&) {
    if (page >= 2) return OkResponse(R"({"Data":null,"ErrCode":0,"TotalCount":0})");
    return Slice(rows, page, 20, 60);
  });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  // Page 1 counted; pages 2 and 3 refused four times each, then listed.
  EXPECT_EQ(result.days.size(), 20u);
  ASSERT_EQ(result.failedPages.size(), 2u);
  EXPECT_NE(result.failedPages[0].status.text.find(Utf8Literal("限流")), Text::npos);
  EXPECT_EQ(result.throttledAnswers, 8);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("统计不完整")), Text::npos) << view.LastStatus();
}

TEST(JsonHistory, AFailedPageIsTriedOnceMoreAndThenReportedWithoutEndingTheQuery) {
  const std::vector<std::string> rows = Weekdays(60);
  std::map<int, int> asked;
  RetiredTableService service([&](int page, const HttpRequest&) {
    ++asked[page];
    if (page == 2) return SimpleResponse(503, "Service Unavailable", {}, "");
    return Slice(rows, page, 20, 60);
  });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(asked[1], 1);
  EXPECT_EQ(asked[2], 2);  // the retry
  EXPECT_EQ(asked[3], 1);
  EXPECT_EQ(result.days.size(), 40u);
  ASSERT_EQ(result.failedPages.size(), 1u);
  EXPECT_EQ(result.failedPages[0].status.text, Text("503 Service Unavailable"));
  EXPECT_EQ(result.failedPages[0].status.code, 503);
  EXPECT_EQ(result.outcome, QueryOutcome::kDone);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("统计不完整")), Text::npos);
  EXPECT_NE(view.LastStatus().find(Text("503 Service Unavailable")), Text::npos);
}

TEST(JsonHistory, APageThatRecoversOnItsRetryCountsWhole) {
  const std::vector<std::string> rows = Weekdays(40);
  int page2Asked = 0;
  RetiredTableService service([&](int page, const HttpRequest&) {
    if (page == 2 && ++page2Asked == 1) {
      return ResponseScript{
          testing_support::Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n{\"Da"),
          testing_support::Close()};
    }
    return Slice(rows, page, 20, 40);
  });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(page2Asked, 2);
  EXPECT_EQ(result.days.size(), 40u);
  EXPECT_TRUE(result.failedPages.empty());
}

TEST(JsonHistory, EveryPageBringingNewRowsStillEndsAtTheMostPagesBelieved) {
  // A service that never runs out: every page has one new date and claims a
  // count no history reaches.
  RetiredTableService service([](int page, const HttpRequest&) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-01-01", 1000 + page);
    return OkResponse(JsonPage({JsonRow(date, "1")}, 1'000'000'000));
  });
  RecordingView view = ViewFor("000001");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(service.HistoryRequests(), 5000);
  EXPECT_TRUE(result.pageCountDisbelieved);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("不可信")), Text::npos);
}

TEST(JsonHistory, AnUnknownCodeSaysSo) {
  RetiredTableService service([](int, const HttpRequest&) { return OkResponse(JsonPage({}, 0)); });
  RecordingView view = ViewFor("999999");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(result.outcome, QueryOutcome::kUnknownCode);
  EXPECT_NE(view.LastStatus().find(Text("999999")), Text::npos);
  EXPECT_EQ(view.LabelText(DayCountLabel(1)), Text("0"));
  EXPECT_EQ(view.LabelText(RiseLabel(1)), Text("--%"));
}

// The list lacks the code, but the service still gives its history: the days
// count, and the status says the code is not in the list (the name is empty).
TEST(JsonHistory, ACodeTheListLacksButWhoseHistoryArrivesIsCountedAndToldSo) {
  const std::vector<std::string> rows = Weekdays(10);
  RetiredTableService service(
      [&](int page, const HttpRequest&) { return Slice(rows, page, 20, 10); });
  RecordingView view = ViewFor("110023");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(result.outcome, QueryOutcome::kDone);
  EXPECT_EQ(result.days.size(), 10u);
  EXPECT_TRUE(result.codeNotListed);
  EXPECT_NE(view.LastStatus().find(Utf8Literal("基金列表中没有代码“110023”")), Text::npos)
      << view.LastStatus();
}

TEST(JsonHistory, ACodeTheListLacksIsUnknownEvenWhenTheHistoryServiceRefusesIt) {
  RetiredTableService service([](int, const HttpRequest&) {
    return OkResponse(R"({"Data":"","ErrCode":-999,"ErrMsg":"x","TotalCount":0})");
  });
  RecordingView view = ViewFor("a]b");
  QuerySession session = testing_support::QuickSession(service.Base());
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(result.outcome, QueryOutcome::kUnknownCode);
  EXPECT_EQ(view.LastStatus(), Utf8Literal("基金列表中没有代码“a]b”"));
}

TEST(JsonHistory, TheServiceDownNamesTheFailedRequestAndItsErrorText) {
  QuerySession session;
  session.service = FundServiceAt(Text(testing_support::UnreachableBaseUrl().c_str()));
  RecordingView view = ViewFor("000001");
  const QueryResult result = QueryFund(view, session);
  EXPECT_EQ(result.outcome, QueryOutcome::kRequestFailed);
  EXPECT_EQ(result.failure.what, Utf8Literal("基金列表"));
  EXPECT_EQ(result.failure.status.code, 711);
  EXPECT_EQ(result.failure.status.text.substr(0, 4), Text("711 "));
  EXPECT_NE(view.LastStatus().find(StatusLineText(result.failure.status)), Text::npos);
  // A failed fetch does not prove the table page retired.
  EXPECT_FALSE(session.tablePageRetired);
}

}  // namespace
}  // namespace dalvex
