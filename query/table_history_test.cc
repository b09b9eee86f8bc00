// The table-page loop against page counts and pages no real service sends:
// each case ends within a number of requests it states.

#include <gtest/gtest.h>

#include <string>

#include "present/form_query.h"
#include "query/query_fund.h"
#include "testing/fake_fund_service.h"
#include "testing/loopback_server.h"
#include "testing/recording_view.h"
#include "text/utf8_literal.h"

// The form's control names: 编辑框_基金代码 the code box.
namespace dalvex {
namespace {

using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::OkResponse;
using testing_support::QueryValue;
using testing_support::ResponseScript;

std::string TablePage(const std::string& rows, const std::string& pages) {
  return "var apidata={ content:\"<table><tbody>" + rows +
         "</tbody></table>\",records:1,pages:" + pages + ",curpage:1};";
}

// Monday 2020-09-07 plus `weeks` weeks, as a rising row: a new date per page.
std::string MondayRow(int weeks) {
  int year = 2020, month = 9, day = 7 + 7 * weeks;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (;;) {
    const int length = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    if (day <= length) break;
    day -= length;
    if (++month == 13) month = 1, ++year;
  }
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  return std::string("<tr><td>") + date + "</td><td class='tor bold red'>0.50%</td></tr>";
}

struct CountCase {
  const char* name;
  const char* pages;     // the "pages:" text every page carries
  bool rowsOnEveryPage;  // else pages hold no row at all
  int maxRequests;       // the bound, the fund list and the first page included
  bool disbelieved;
};

class HostilePageCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(HostilePageCount, EndsWithinItsBoundAndSaysWhenTheCountWasNotBelieved) {
  const CountCase& c = GetParam();
  LoopbackServer server([&](const HttpRequest& request) -> ResponseScript {
    if (request.target == "/js/fundcode_search.js")
      return OkResponse(R"(var r = [["000001","A","B"]];)");
    const int page = std::atoi(QueryValue(request.target, "page").c_str());
    return OkResponse(TablePage(c.rowsOnEveryPage ? MondayRow(page) : "", c.pages));
  });
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, "000001");

  const QueryResult result = QueryFund(view, Text(server.BaseUrl().c_str()));

  EXPECT_LE(server.RequestCount(), static_cast<std::size_t>(c.maxRequests));
  EXPECT_EQ(result.pageCountDisbelieved, c.disbelieved);
  if (c.disbelieved) {
    EXPECT_NE(view.LastStatus().find(Utf8Literal("不可信")), Text::npos) << view.LastStatus();
  }
  // Every page fetched counted its one row.
  if (c.rowsOnEveryPage) {
    EXPECT_EQ(static_cast<std::int64_t>(result.days.size()), result.pagesFetched);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePageCount,
                         ::testing::Values(
                             // A real count is followed to the page: two requests more than pages.
                             CountCase{"RealCount", "26", true, 28, false},
                             // Pages without end, each with a row: the most pages believed.
                             CountCase{"Int32Max", "2147483647", true, 5002, true},
                             // Empty pages without end: five in a row end it.
                             CountCase{"EmptyPagesWithoutEnd", "2147483647", false, 7, true},
                             // Below zero: no page fetched, and the count not believed.
                             CountCase{"Negative", "-5", true, 2, true},
                             // Twenty digits wrap in 32 bits like any count the page writes; what
                             // comes out is still bounded.
                             CountCase{"TwentyDigits", "99999999999999999999", true, 5002, true}),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TablePages, OneEmptyPageInTheMiddleDoesNotEndTheQuery) {
  LoopbackServer server([](const HttpRequest& request) -> ResponseScript {
    if (request.target == "/js/fundcode_search.js")
      return OkResponse(R"(var r = [["000001","A","B"]];)");
    const int page = std::atoi(QueryValue(request.target, "page").c_str());
    return OkResponse(TablePage(page == 3 ? "" : MondayRow(page), "6"));
  });
  RecordingView view;
  view.SetInput(InputBox::编辑框_基金代码, "000001");
  const QueryResult result = QueryFund(view, Text(server.BaseUrl().c_str()));
  EXPECT_EQ(server.RequestCount(), 8u);
  EXPECT_EQ(result.days.size(), 5u);
  EXPECT_FALSE(result.pageCountDisbelieved);
}

}  // namespace
}  // namespace dalvex
