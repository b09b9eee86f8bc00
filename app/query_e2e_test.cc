// The whole program path under a virtual X server: a real MainWindow, real X
// input from xdotool, and the query running against the fake fund-data
// service on loopback. The sixteen labels must end exactly as an independent
// computation over the service's data says.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/toolkit_setup.h"
#include "app/window_pump.h"
#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/chart_pixel_checks.h"
#include "testing/fake_fund_service.h"
#include "testing/fltk/query_window_test.h"
#include "testing/fltk/window_pixels.h"
#include "text/pump_events.h"

// The form's control names: 编辑框_基金代码 the code box; 编辑框1开始 and 编辑框1结束 the start and
// end date boxes; 按钮_查询 the "查询" button; 标签基金名称 the fund's name.
namespace dalvex {

namespace {

using namespace testing_support;

class QueryEndToEnd : public testing_support::QueryWindowTest {
 protected:
  void QueryAgainst(const std::string& base) {
    main_->onQuery = [this, base] { QueryFund(*main_, Text(base)); };
  }

  // The chart as the X server shows it, against the counts of `days`.
  void ExpectChart(const std::vector<FundDay>& days) {
    Drain();
    WindowPixels pixels(main_->window());
    ASSERT_TRUE(pixels.valid());
    const ChartFrame frame = main_->chart.frame();
    const ChartRect& plot = main_->chart.layout().plotArea;
    ExpectChartShowsTallies(
        pixels.Reader(),
        {frame.X(plot.x), frame.Y(plot.y), frame.X(plot.Right()), frame.Y(plot.Bottom())},
        ExpectedTallies(days));
  }

  std::string PlanVerdict() const {
    const char* text = main_->planVerdict.label();
    return text == nullptr ? std::string() : text;
  }

  // With DALVEX_SCREENSHOT_DIR set, the virtual screen as `name`.png there
  // (ImageMagick's import), for a person to look at.
  void Screenshot(const std::string& name) {
    const char* dir = std::getenv("DALVEX_SCREENSHOT_DIR");
    if (dir == nullptr) return;
    Drain();
    const std::string command = "import -window root '" + std::string(dir) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(QueryEndToEnd, FundOverSeveralPages) {
  FakeFundService service(ServiceData());  // 130 days at 20 a page: 7 pages
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  Screenshot("linux_before_query");
  ClickOn(main_->按钮_查询);

  EXPECT_EQ(Label(ResultLabel::标签基金名称), "华夏成长混合混合型灵活");
  ExpectStatistics(service.data().Find("000001")->days);
  ExpectChart(service.data().Find("000001")->days);
  // 26 weeks: the weekly plan's verdict names a weekday.
  EXPECT_EQ(PlanVerdict().rfind("定投：周", 0), 0u) << PlanVerdict();
  Screenshot("linux_after_query");
  EXPECT_EQ(service.Requests().size(), 7u + 2u);
  EXPECT_EQ(main_->busyDepth(), 0);
}

TEST_F(QueryEndToEnd, DateRangeTypedIntoTheBoxes) {
  FakeFundService service(ServiceData());
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  TypeInto(main_->编辑框1开始, "2020-05-01");
  TypeInto(main_->编辑框1结束, "2020-06-30");
  ASSERT_FALSE(main_->IsSinceInceptionChecked());
  ClickOn(main_->按钮_查询);

  ExpectStatistics(service.data().DaysInRange("000001", "2020-05-01", "2020-06-30"));
  ExpectChart(service.data().DaysInRange("000001", "2020-05-01", "2020-06-30"));
  for (const std::string& target : service.RequestTargets()) {
    if (target.find("F10DataApi") == std::string::npos) continue;
    EXPECT_NE(target.find("&sdate=2020-05-01&edate=2020-06-30"), std::string::npos) << target;
  }
}

TEST_F(QueryEndToEnd, UnknownCode) {
  FakeFundService service(ServiceData());
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "999999");
  ClickOn(main_->按钮_查询);

  EXPECT_EQ(Label(ResultLabel::标签基金名称), "");
  ExpectStatistics({});
  ExpectChart({});
  EXPECT_EQ(PlanVerdict(), "");
  EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(QueryEndToEnd, ServiceDown) {
  QueryAgainst(UnreachableBaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  ClickOn(main_->按钮_查询);

  EXPECT_EQ(Label(ResultLabel::标签基金名称), "");
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(Label(RiseLabel(k)), "--%");
    EXPECT_EQ(Label(FallLabel(k)), "--%");
    EXPECT_EQ(Label(DayCountLabel(k)), "0");
  }
}

TEST_F(QueryEndToEnd, ASecondQueryReplacesTheFirstOnesResults) {
  FakeFundData data = ServiceData();
  data.AddFund(MakeFund("000002", "易方达蓝筹", "股票型", MakeTradingDays(12, 2021, 1, 8, 5)));
  FakeFundService service(std::move(data));
  QueryAgainst(service.BaseUrl());

  TypeInto(main_->编辑框_基金代码, "000001");
  ClickOn(main_->按钮_查询);
  ClickOn(main_->编辑框_基金代码);
  Xdotool({"key", "--delay", "20", "End", "BackSpace"});
  Xdotool({"type", "--delay", "20", "2"});
  ASSERT_STREQ(main_->编辑框_基金代码.value(), "000002");
  ClickOn(main_->按钮_查询);

  EXPECT_EQ(Label(ResultLabel::标签基金名称), "易方达蓝筹股票型");
  ExpectStatistics(service.data().Find("000002")->days);
  ExpectChart(service.data().Find("000002")->days);
  // Twelve days leave two weeks of orders between their first and last two
  // days: too few to weigh the weekdays.
  EXPECT_EQ(PlanVerdict(), "定投：只有 2 周数据，不足以判断星期几买入更划算");
}

}  // namespace

}  // namespace dalvex
