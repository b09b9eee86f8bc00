#include "query/service_route.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "query/page_fetch.h"
#include "testing/fake_fund_service.h"
#include "text/utf8_literal.h"

namespace dalvex {
namespace {

FetchStatus Silent(const char* cause) {
  FetchStatus status{711, Utf8Literal("711 发送请求失败!"), Utf8Literal(cause)};
  status.noServerAnswered = true;
  return status;
}

FetchStatus Answered() { return FetchStatus{200, Text("200 OK"), Text()}; }
FetchStatus Reset() { return FetchStatus{713, Utf8Literal("713 读取数据失败!"), Text()}; }

// Only silence in a row trips the breaker: an answer, or a failure that
// shows a server was there (a reset), starts the count again.
TEST(DeadServiceBreaker, TripsOnTwoSilentRequestsInARow) {
  const struct {
    const char* name;
    std::vector<FetchStatus> outcomes;
    bool tripped;
  } cases[] = {
      {"nothing yet", {}, false},
      {"one silent", {Silent("a：超时")}, false},
      {"two silent", {Silent("a：超时"), Silent("a：连接被拒绝")}, true},
      {"answer between", {Silent("a：超时"), Answered(), Silent("a：超时")}, false},
      {"reset between", {Silent("a：超时"), Reset(), Silent("a：超时")}, false},
      {"answer after tripping", {Silent("a：超时"), Silent("a：超时"), Answered()}, false},
  };
  for (const auto& c : cases) {
    DeadServiceBreaker breaker;
    for (const FetchStatus& outcome : c.outcomes) breaker.Record(outcome);
    EXPECT_EQ(breaker.Refusal().has_value(), c.tripped) << c.name;
  }
}

// A tripped breaker refuses at once with the last silent request's status
// and cause, marked as never sent; the service sees no request. Without a
// breaker the same request goes out.
TEST(DeadServiceBreaker, ARefusedRequestNeverReachesTheService) {
  testing_support::FakeFundData data;
  data.AddFund(testing_support::MakeFund("161725", "招商中证白酒指数(LOF)A", "指数型-股票",
                                         testing_support::MakeTradingDays(30, 2026, 12, 11, 5)));
  testing_support::FakeFundService service(data);
  ServiceRoute route;
  route.breaker = std::make_shared<DeadServiceBreaker>();
  route.breaker->Record(Silent("a：超时"));
  route.breaker->Record(Silent("127.0.0.1:1：连接被拒绝"));
  const Text url(service.BaseUrl() + "/js/fundcode_search.js");
  const PageAnswer refused = FetchQueryPageWithRetry(route, url);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.status.notSent);
  EXPECT_EQ(refused.status.code, 711);
  EXPECT_EQ(refused.status.cause,
            Utf8Literal("127.0.0.1:1：连接被拒绝；连续两次请求都没有应答，未再请求"));
  EXPECT_EQ(service.Requests().size(), 0u);

  const PageAnswer asked = FetchQueryPage(ServiceRoute{}, url);
  EXPECT_TRUE(asked.ok);
  EXPECT_EQ(service.Requests().size(), 1u);
}

}  // namespace
}  // namespace dalvex
