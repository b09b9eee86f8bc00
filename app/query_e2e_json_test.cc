// The whole program path under a virtual X server against the service as it
// is today: the table page retired (302 to a host where it is 404), the
// whole history in the fund's data script, the JSON history service as the
// fallback. A real MainWindow, real X
// input from xdotool; the sixteen labels must end exactly as an independent
// computation over the service's data says, and the status line must say
// what happened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/fltk/query_window_test.h"
#include "text/pump_events.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 按钮_查询 the "查询" button; 标签基金名称 the fund's name.
namespace dalvex {

namespace {

using namespace testing_support;

FakeFundServiceOptions PresentShape(int latencyMilliseconds = 0) {
  FakeFundServiceOptions options;
  options.shape = ServiceShape::kJsonHistory;
  options.scriptBytes = 200'000;
  options.latencyMilliseconds = latencyMilliseconds;
  return options;
}

class PresentServiceEndToEnd : public testing_support::QueryWindowTest {
 protected:
  // The window keeps one session for its life, as the program does.
  void QueryAgainst(const std::string& base) {
    session_.service = FundServiceAt(Text(base.c_str()));
    main_->onQuery = [this] { QueryFund(*main_, session_); };
  }

  // Rises and falls of the five weekdays, from the independent computation.
  static std::string CountedDays(const std::vector<FundDay>& days) {
    const auto expected = ExpectedHistoryStatistics(days);
    int total = 0;
    for (int k = 10; k < 15; ++k) total += std::stoi(expected[static_cast<std::size_t>(k)]);
    return std::to_string(total);
  }

  static std::vector<std::string> HistoryTargets(const std::string& code, int pages,
                                                 const std::string& range = "") {
    std::vector<std::string> targets;
    for (int page = 1; page <= pages; ++page) {
      targets.push_back("/f10/lsjz?fundCode=" + code + "&pageIndex=" + std::to_string(page) +
                        "&pageSize=20" + range);
    }
    return targets;
  }

  static std::string TableTarget(const std::string& code, const std::string& range = "") {
    return "/f10/F10DataApi.aspx?type=lsjz&code=" + code + "&page=1&per=40" + range;
  }

  QuerySession session_;
};

TEST_F(PresentServiceEndToEnd, TheDataScriptInOneRequestThenASecondQueryCostsTwo) {
  FakeFundService service(ServiceData(), PresentShape());
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  ClickOn(main_->按钮_查询);

  EXPECT_EQ(Label(ResultLabel::标签基金名称), "华夏成长混合混合型灵活");
  ExpectStatistics(service.data().Find("000001")->days);
  EXPECT_EQ(StatusLine(), "完成：共统计 " + CountedDays(service.data().Find("000001")->days) +
                              " 天，数据来自基金数据脚本");
  // The fund list, the table page (302, then 404 on the other host), then the
  // data script with the Referer a browser sends from the fund's page.
  const std::vector<std::string> expected = {"/js/fundcode_search.js", TableTarget("000001"),
                                             "/F10DataApi.aspx?type=lsjz&code=000001&page=1&per=40",
                                             "/pingzhongdata/000001.js"};
  EXPECT_EQ(service.RequestTargets(), expected);
  EXPECT_EQ(service.Requests().back().Header("Referer").value_or(""),
            "http://fund.eastmoney.com/000001.html");
  EXPECT_EQ(main_->busyDepth(), 0);

  // The run has learnt that the table page is retired, and keeps the list:
  // it is asked for again conditionally (304).
  const std::size_t before = service.RequestCount();
  ClickOn(main_->按钮_查询);
  const std::vector<std::string> second = {"/js/fundcode_search.js", "/pingzhongdata/000001.js"};
  const std::vector<std::string> all = service.RequestTargets();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), second);
  EXPECT_TRUE(service.Requests()[before].Header("If-None-Match").has_value());
  EXPECT_EQ(Label(ResultLabel::标签基金名称), "华夏成长混合混合型灵活");
  ExpectStatistics(service.data().Find("000001")->days);
}

TEST_F(PresentServiceEndToEnd, WithoutTheDataScriptThePagesCountWithTheServicesReferer) {
  FakeFundServiceOptions options = PresentShape();
  options.serveDataScript = false;
  FakeFundService service(ServiceData(), options);  // 130 days at 20 a page: 7 pages
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  ClickOn(main_->按钮_查询);

  ExpectStatistics(service.data().Find("000001")->days);
  EXPECT_EQ(StatusLine(), "完成：共统计 " + CountedDays(service.data().Find("000001")->days) +
                              " 天，数据来自历史净值接口（基金数据脚本不可用：404 Not Found）");
  std::vector<std::string> expected = {"/js/fundcode_search.js", TableTarget("000001"),
                                       "/F10DataApi.aspx?type=lsjz&code=000001&page=1&per=40",
                                       "/pingzhongdata/000001.js"};
  for (const std::string& target : HistoryTargets("000001", 7)) expected.push_back(target);
  EXPECT_EQ(service.RequestTargets(), expected);
  // The Referer names the service's own page even when another host answers.
  for (const HttpRequest& request : service.Requests()) {
    if (PathOf(request.target) != "/f10/lsjz") continue;
    EXPECT_EQ(request.Header("Referer").value_or(""),
              "http://fundf10.eastmoney.com/jjjz_000001.html");
  }
}

TEST_F(PresentServiceEndToEnd, DateRangeTypedIntoTheBoxes) {
  FakeFundService service(ServiceData(), PresentShape());
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  TypeInto(main_->编辑框1开始, "2020-05-01");
  TypeInto(main_->编辑框1结束, "2020-06-30");
  ASSERT_FALSE(main_->IsSinceInceptionChecked());
  ClickOn(main_->按钮_查询);

  ExpectStatistics(service.data().DaysInRange("000001", "2020-05-01", "2020-06-30"));
  const std::vector<std::string> targets = service.RequestTargets();
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[1], TableTarget("000001", "&sdate=2020-05-01&edate=2020-06-30"));
  // The script holds the whole history; the range is cut from it.
  EXPECT_EQ(targets[3], "/pingzhongdata/000001.js");
}

// Dates that make no range are told in the status line, and where the window
// cuts the range itself (the data script) nothing is counted: no history is
// asked for. The table page still gets the dates as typed.
TEST_F(PresentServiceEndToEnd, DatesThatMakeNoRangeAreToldAndCountNothing) {
  const struct {
    const char* start;
    const char* end;
    const char* status;
  } cases[] = {
      {"2020-13-01", "2020-06-30", "日期有误：开始日期“2020-13-01”不是日期，未统计"},
      {"2020-05-01", "2020-02-30", "日期有误：结束日期“2020-02-30”不是日期，未统计"},
      {"2021-01-01", "2020-01-01", "日期有误：开始日期 2021-01-01 晚于结束日期 2020-01-01，未统计"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    FakeFundService service(ServiceData(), PresentShape());
    QueryAgainst(service.BaseUrl());
    for (EditBox* box : {&main_->编辑框_基金代码, &main_->编辑框1开始, &main_->编辑框1结束}) {
      box->value("");
    }
    TypeInto(main_->编辑框_基金代码, "000001");
    TypeInto(main_->编辑框1开始, c.start);
    TypeInto(main_->编辑框1结束, c.end);
    ClickOn(main_->按钮_查询);

    ExpectStatistics({});
    EXPECT_EQ(StatusLine(), c.status);
    const std::vector<std::string> targets = service.RequestTargets();
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[1],
              TableTarget("000001", std::string("&sdate=") + c.start + "&edate=" + c.end));
    for (const std::string& target : targets) {
      EXPECT_EQ(target.find("/pingzhongdata/"), std::string::npos) << target;
      EXPECT_EQ(target.find("/f10/lsjz"), std::string::npos) << target;
    }
    // The fund's name is still shown.
    EXPECT_NE(Label(ResultLabel::标签基金名称), "");
    session_ = QuerySession();
  }
}

TEST_F(PresentServiceEndToEnd, UnknownCode) {
  FakeFundService service(ServiceData(), PresentShape());
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "999999");
  ClickOn(main_->按钮_查询);

  EXPECT_EQ(Label(ResultLabel::标签基金名称), "");
  ExpectStatistics({});
  EXPECT_EQ(StatusLine(), "基金列表中没有代码“999999”");
}

TEST_F(PresentServiceEndToEnd, ServiceDownNamesTheFailedRequest) {
  const std::string base = UnreachableBaseUrl();
  QueryAgainst(base);

  TypeInto(main_->编辑框_基金代码, "000001");
  ClickOn(main_->按钮_查询);

  ExpectStatistics({});
  // The numbered text, then the server and why no answer came.
  EXPECT_EQ(StatusLine(),
            "请求失败（基金列表）：711 发送请求失败!（" + base.substr(7) + "：连接被拒绝）");
}

TEST_F(PresentServiceEndToEnd, AClickDuringAQueryRunsANestedQueryAndBothEndTheSame) {
  FakeFundService service(ServiceData(), PresentShape(5));
  QueryAgainst(service.BaseUrl());
  TypeInto(main_->编辑框_基金代码, "000001");

  // The second click waits in the queue and is handled at the first point
  // where the running query lets the window handle its events.
  int depthSeen = 0;
  main_->onQuery = [this, &depthSeen] {
    if (main_->busyDepth() == 1) testing_support::QueueClick(main_->window(), main_->按钮_查询);
    depthSeen = std::max(depthSeen, main_->busyDepth());
    QueryFund(*main_, session_);
  };
  ClickOn(main_->按钮_查询);
  testing_support::Drain();

  EXPECT_EQ(depthSeen, 2);
  EXPECT_EQ(main_->busyDepth(), 0);
  ExpectStatistics(service.data().Find("000001")->days);
  EXPECT_EQ(Label(ResultLabel::标签基金名称), "华夏成长混合混合型灵活");
  EXPECT_EQ(StatusLine().rfind("完成：", 0), 0u) << StatusLine();
  // Two fund lists, one table page (the nested query learnt that it is
  // retired before the outer one asked), and the data script twice.
  int lists = 0, tables = 0, scripts = 0;
  for (const std::string& target : service.RequestTargets()) {
    lists += target == "/js/fundcode_search.js";
    tables += PathOf(target) == "/f10/F10DataApi.aspx";
    scripts += PathOf(target) == "/pingzhongdata/000001.js";
  }
  EXPECT_EQ(lists, 2);
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(scripts, 2);
}

}  // namespace

}  // namespace dalvex
