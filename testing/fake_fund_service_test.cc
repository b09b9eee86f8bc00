#include "testing/fake_fund_service.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/fake_history_json.h"
#include "testing/raw_exchange.h"

namespace dalvex {

namespace testing_support {
namespace {

using nlohmann::json;

const HeaderList kFundPage = {{"Referer", "http://fundf10.eastmoney.com/jjjz_000001.html"}};

std::string HistoryTarget(const std::string& query) { return "/f10/lsjz?fundCode=000001&" + query; }

FakeFundData Sample(int days = 95) {
  FakeFundData data;
  data.AddFund(
      MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(days, 2020, 9, 24, 7)));
  return data;
}

FakeFundServiceOptions SmallScript(ServiceShape shape = ServiceShape::kTablePages) {
  FakeFundServiceOptions options;
  options.scriptBytes = 2'000;
  options.shape = shape;
  return options;
}

// The FSRQ dates of a history answer, in order.
std::vector<std::string> HistoryDates(const std::string& body) {
  std::vector<std::string> dates;
  const json parsed = json::parse(body);
  for (const json& row : parsed.at("Data").at("LSJZList")) {
    dates.push_back(row.at("FSRQ").get<std::string>());
  }
  return dates;
}

std::vector<std::string> DatesOf(const std::vector<FundDay>& days) {
  std::vector<std::string> dates;
  for (const FundDay& d : days) dates.push_back(d.DateText());
  return dates;
}

TEST(FundDay, ChangeTextHasTwoDecimalsAndIsEmptyWithoutAChange) {
  const std::vector<std::pair<std::optional<int>, std::string>> cases = {
      {-381, "-3.81"}, {100, "1.00"},   {0, "0.00"},       {5, "0.05"},
      {-5, "-0.05"},   {-100, "-1.00"}, {12345, "123.45"}, {std::nullopt, ""}};
  for (const auto& [hundredths, text] : cases) {
    FundDay day;
    day.changeHundredths = hundredths;
    EXPECT_EQ(day.ChangeText(), text);
  }
}

TEST(MakeTradingDays, NetValuesFollowTheChangesAndTheFirstDayHasNone) {
  const std::vector<FundDay> days = MakeTradingDays(300, 2020, 9, 24, 3);
  ASSERT_EQ(days.size(), 300u);
  EXPECT_EQ(days.front().DateText(), "2020-09-24");
  EXPECT_DOUBLE_EQ(days.front().netValue, 2.0);
  int rises = 0, falls = 0, flats = 0;
  for (std::size_t i = 0; i + 1 < days.size(); ++i) {
    const FundDay& d = days[i];
    ASSERT_TRUE(d.changeHundredths.has_value()) << d.DateText();
    const double percent = (d.netValue / days[i + 1].netValue - 1.0) * 100.0;
    EXPECT_NEAR(percent, *d.changeHundredths / 100.0, 1e-9) << d.DateText();
    const int h = *d.changeHundredths;
    EXPECT_EQ(d.change, h > 0 ? DayChange::kRise : h < 0 ? DayChange::kFall : DayChange::kFlat);
    EXPECT_LE(h < 0 ? -h : h, 400);
    (h > 0 ? rises : h < 0 ? falls : flats) += 1;
  }
  EXPECT_GT(rises, 50);
  EXPECT_GT(falls, 50);
  EXPECT_GT(flats, 5);
  EXPECT_FALSE(days.back().changeHundredths.has_value());
  EXPECT_EQ(days.back().change, DayChange::kFlat);
}

TEST(ExpectedStatistics, BothShapesCountTheGeneratedDaysAlike) {
  const std::vector<FundDay> days = MakeTradingDays(500, 2021, 3, 5, 11);
  EXPECT_EQ(ExpectedStatistics(days), ExpectedHistoryStatistics(days));
}

TEST(ExpectedHistoryStatistics, CountsBySignAndSkipsNoChangeAndWeekends) {
  auto day = [](int d, std::optional<int> hundredths) {
    FundDay out;
    out.year = 2020;
    out.month = 9;
    out.day = d;
    out.changeHundredths = hundredths;
    out.change = DayChange::kRise;  // the table mark, which this count ignores
    return out;
  };
  // 2020-09-07 is a Monday; 09-12 a Saturday.
  const std::vector<FundDay> days = {day(7, 100),          day(7, -50), day(7, 0),   day(7, 1),
                                     day(8, std::nullopt), day(9, -1),  day(12, 300)};
  const std::array<std::string, 15> expected = {"66.67%", "--%", "0%",   "--%", "--%",
                                                "33.33%", "--%", "100%", "--%", "--%",
                                                "3",      "0",   "1",    "0",   "0"};
  EXPECT_EQ(ExpectedHistoryStatistics(days), expected);
}

TEST(TablePage, RateCellShowsTheSameChangeAsTheJsonRows) {
  FakeFundData data = Sample(3);
  const std::vector<FundDay>& days = data.Find("000001")->days;
  const std::string page = data.TablePage("000001", 1, 20, "", "");
  for (const FundDay& d : days) {
    const std::size_t at = page.find("<td>" + d.DateText() + "</td>");
    ASSERT_NE(at, std::string::npos) << d.DateText();
    const std::string cls = d.change == DayChange::kRise   ? "red"
                            : d.change == DayChange::kFall ? "grn"
                                                           : "bck";
    const std::string rate = d.changeHundredths ? d.ChangeText() + "%" : "";
    EXPECT_NE(page.find("<td class='tor bold " + cls + "'>" + rate + "</td>", at),
              std::string::npos)
        << d.DateText();
  }
  // The fund's first day: black, no rate.
  EXPECT_NE(page.find("<td class='tor bold bck'></td>"), std::string::npos);
  EXPECT_NE(page.find(",records:3,pages:1,curpage:1};"), std::string::npos);
}

TEST(FakeFundService, TableShapeAnswersPagesWithTheirCount) {
  FakeFundService service(Sample(), SmallScript());
  const RawResponse list = RawExchange(PortOf(service.BaseUrl()), "/js/fundcode_search.js");
  EXPECT_EQ(list.status, 200);
  EXPECT_NE(list.body.find("[\"000001\",\"ABBR000001\",\"华夏成长混合\""), std::string::npos);
  const RawResponse page = RawExchange(PortOf(service.BaseUrl()),
                                       "/f10/F10DataApi.aspx?type=lsjz&code=000001&page=5&per=40");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, service.data().TablePage("000001", 5, 20, "", ""));
  EXPECT_NE(page.body.find(",records:95,pages:5,curpage:5};"), std::string::npos);
}

TEST(FakeFundService, JsonShapeRedirectsTheTablePageToAHostWhereItIsNotFound) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string query = "?type=lsjz&code=000001&page=1&per=40&sdate=&edate=";
  const RawResponse moved = RawExchange(port, "/f10/F10DataApi.aspx" + query);
  EXPECT_EQ(moved.status, 302);
  const std::string location =
      "http://localhost:" + std::to_string(port) + "/F10DataApi.aspx" + query;
  EXPECT_NE(moved.head.find("\r\nLocation: " + location + "\r\n"), std::string::npos) << moved.head;
  EXPECT_EQ(moved.body.find("pages:"), std::string::npos);

  const RawResponse gone = RawExchange(port, "/F10DataApi.aspx" + query, {{"Host", "localhost"}});
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body.find("pages:"), std::string::npos);

  EXPECT_EQ(RawExchange(port, "/js/fundcode_search.js").status, 200);
  const std::vector<std::string> targets = service.RequestTargets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1], "/F10DataApi.aspx" + query);
}

TEST(FakeFundService, HistoryPageIsByteForByteTheServiceShape) {
  FakeFundData data;
  FundDay newest;
  newest.year = 2020;
  newest.month = 9;
  newest.day = 24;
  newest.netValue = 4.868;
  newest.changeHundredths = -381;
  newest.change = DayChange::kFall;
  FundDay first = newest;
  first.day = 23;
  first.netValue = 5.06;
  first.changeHundredths.reset();
  first.change = DayChange::kFlat;
  data.AddFund(MakeFund("161725", "招商中证白酒指数", "指数型-股票", {newest, first}));
  FakeFundService service(std::move(data), SmallScript(ServiceShape::kJsonHistory));

  const RawResponse answer =
      RawExchange(PortOf(service.BaseUrl()),
                  "/f10/lsjz?fundCode=161725&pageIndex=1&pageSize=20&startDate=&endDate=",
                  {{"Referer", "http://fundf10.eastmoney.com/jjjz_161725.html"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.head.find("\r\nContent-Type: application/json; charset=utf-8\r\n"),
            std::string::npos);
  const std::string row =
      "\"SDATE\":null,\"ACTUALSYI\":\"\",\"NAVTYPE\":\"1\",\"JZZZL\":\"%s\",\"SGZT\":\"开放申购\","
      "\"SHZT\":\"开放赎回\",\"FHFCZ\":\"\",\"FHFCBZ\":\"\",\"DTYPE\":null,\"FHSP\":\"\"}";
  std::string rowNewest = row, rowFirst = row;
  rowNewest.replace(rowNewest.find("%s"), 2, "-3.81");
  rowFirst.replace(rowFirst.find("%s"), 2, "");
  EXPECT_EQ(answer.body,
            "{\"Data\":{\"LSJZList\":[{\"FSRQ\":\"2020-09-24\",\"DWJZ\":\"4.8680\",\"LJJZ\":"
            "\"4.8680\"," +
                rowNewest + ",{\"FSRQ\":\"2020-09-23\",\"DWJZ\":\"5.0600\",\"LJJZ\":\"5.0600\"," +
                rowFirst +
                "],\"FundType\":\"001\",\"SYType\":null,\"isNewType\":false,\"Feature\":\"050\"},"
                "\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":2,\"Expansion\":null,"
                "\"PageSize\":20,\"PageIndex\":1}");
}

TEST(FakeFundService, HistoryPagesAreCappedAndTogetherHoldEveryDayOnceNewestFirst) {
  FakeFundService service(Sample(95), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  std::vector<std::string> all;
  for (int index = 1; index <= 6; ++index) {
    const RawResponse page = RawExchange(
        port, HistoryTarget("pageIndex=" + std::to_string(index) + "&pageSize=1000"), kFundPage);
    ASSERT_EQ(page.status, 200);
    const json parsed = json::parse(page.body);
    EXPECT_EQ(parsed.at("TotalCount"), 95);
    EXPECT_EQ(parsed.at("PageSize"), 20);
    EXPECT_EQ(parsed.at("PageIndex"), index);
    const std::vector<std::string> dates = HistoryDates(page.body);
    EXPECT_EQ(dates.size(), index <= 4 ? 20u : index == 5 ? 15u : 0u) << "page " << index;
    all.insert(all.end(), dates.begin(), dates.end());
  }
  EXPECT_EQ(all, DatesOf(service.data().Find("000001")->days));

  // A smaller size is honoured; a missing or bad page index is page 1.
  EXPECT_EQ(HistoryDates(RawExchange(port, HistoryTarget("pageIndex=2&pageSize=7"), kFundPage).body)
                .size(),
            7u);
  EXPECT_EQ(RawExchange(port, HistoryTarget("pageSize=20"), kFundPage).body,
            RawExchange(port, HistoryTarget("pageIndex=x&pageSize=20"), kFundPage).body);
}

TEST(FakeFundService, HistoryDateBoundsAreInclusiveAndEmptyOrBadMeansOpen) {
  FakeFundService service(Sample(95), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const FakeFundData& data = service.data();
  struct Case {
    std::string query, start, end;
  };
  const std::vector<Case> cases = {
      {"startDate=2020-08-03&endDate=2020-08-21", "2020-08-03", "2020-08-21"},
      {"startDate=2020-09-01", "2020-09-01", ""},
      {"endDate=2020-06-30&startDate=", "", "2020-06-30"},
      {"startDate=&endDate=", "", ""},
      {"startDate=2020%2F08%2F03&endDate=nonsense", "", ""},
      {"startDate=2020-09-01&endDate=2020-08-01", "2020-09-01", "2020-08-01"},
  };
  for (const Case& c : cases) {
    const std::vector<FundDay> expected = data.DaysInRange("000001", c.start, c.end);
    std::vector<std::string> all;
    for (int index = 1; index <= 6; ++index) {
      const RawResponse page = RawExchange(
          port, HistoryTarget("pageIndex=" + std::to_string(index) + "&" + c.query), kFundPage);
      EXPECT_EQ(json::parse(page.body).at("TotalCount"), expected.size()) << c.query;
      const std::vector<std::string> dates = HistoryDates(page.body);
      all.insert(all.end(), dates.begin(), dates.end());
    }
    EXPECT_EQ(all, DatesOf(expected)) << c.query;
  }
  EXPECT_EQ(data.DaysInRange("000001", "2020-08-03", "2020-08-21").size(), 15u);
}

TEST(FakeFundService, HistoryCallbackWrapsTheSameJson) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string plain = RawExchange(port, HistoryTarget("pageIndex=2"), kFundPage).body;
  const RawResponse wrapped = RawExchange(
      port, HistoryTarget("pageIndex=2&callback=jQuery183_1600000000000&_=1600000000001"),
      kFundPage);
  EXPECT_EQ(wrapped.body, "jQuery183_1600000000000(" + plain + ")");
  EXPECT_NE(wrapped.head.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"),
            std::string::npos);
}

TEST(FakeFundService, HistoryWithoutAFundPageRefererAnswersTheErrorObject) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string refused =
      "{\"Data\":\"\",\"ErrCode\":-999,\"ErrMsg\":\"无访问权限\",\"TotalCount\":0,"
      "\"Expansion\":null,\"PageSize\":0,\"PageIndex\":0}";
  const std::vector<std::pair<HeaderList, bool>> cases = {
      {{}, false},
      {{{"Referer", ""}}, false},
      {{{"Referer", "http://fundf10.eastmoney.com/"}}, false},
      {{{"Referer", "http://fundf10.eastmoney.com/jjjz_161725.html"}}, false},  // another fund
      {{{"Referer", "http://fundf10.eastmoney.com/xjjjz_000001.html"}}, false},
      {{{"Referer", "http://fundf10.eastmoney.com/jjjz_000001.html.bak"}}, false},
      {{{"Referer", "http://fundf10.eastmoney.com/jjjz_000001.html"}}, true},
      {{{"referer", "http://127.0.0.1:1/jjjz_000001.html?spm=x#top"}}, true},
      {{{"Referer", "/jjjz_000001.html"}}, true},
  };
  for (const auto& [headers, accepted] : cases) {
    const RawResponse answer = RawExchange(port, HistoryTarget("pageIndex=1"), headers);
    EXPECT_EQ(answer.status, 200);
    if (accepted) {
      EXPECT_EQ(HistoryDates(answer.body).size(), 20u) << answer.head;
    } else {
      EXPECT_EQ(answer.body, refused) << answer.head;
    }
  }
  EXPECT_EQ(RawExchange(port, HistoryTarget("callback=cb"), {}).body, "cb(" + refused + ")");
  // The log keeps the headers, so a test can check what the client sent.
  const std::vector<HttpRequest> requests = service.Requests();
  ASSERT_EQ(requests.size(), cases.size() + 1);
  EXPECT_FALSE(requests[0].Header("Referer").has_value());
  EXPECT_EQ(requests[6].Header("Referer"), "http://fundf10.eastmoney.com/jjjz_000001.html");
}

TEST(FakeFundService, HistoryOfAnUnknownCodeIsAnEmptyListWithoutError) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const RawResponse answer =
      RawExchange(PortOf(service.BaseUrl()), "/f10/lsjz?fundCode=123456&pageIndex=1&pageSize=20",
                  {{"Referer", "http://fundf10.eastmoney.com/jjjz_123456.html"}});
  EXPECT_EQ(answer.body,
            "{\"Data\":{\"LSJZList\":[],\"FundType\":null,\"SYType\":null,\"isNewType\":false,"
            "\"Feature\":null},\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":0,\"Expansion\":null,"
            "\"PageSize\":20,\"PageIndex\":1}");
}

TEST(FakeFundService, HistoryFaultsHitOnlyTheirPageAndOnlyAsOftenAsAsked) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  auto get = [&](int index) {
    return RawExchange(port, HistoryTarget("pageIndex=" + std::to_string(index)), kFundPage);
  };
  const std::string page1 = get(1).body, page2 = get(2).body, page3 = get(3).body;

  service.SetHistoryFault(2, {HistoryFault::Kind::kBody, "not json at all", 1});
  service.SetHistoryFault(3, {HistoryFault::Kind::kRepeatPreviousPage, "", -1});
  service.SetHistoryFault(4, {HistoryFault::Kind::kServerError, "", 2});
  EXPECT_EQ(get(1).body, page1);
  const RawResponse odd = get(2);
  EXPECT_EQ(odd.status, 200);
  EXPECT_EQ(odd.body, "not json at all");
  EXPECT_EQ(get(2).body, page2);  // once only
  EXPECT_EQ(get(3).body, page2);
  EXPECT_EQ(get(3).body, page2);  // every time
  EXPECT_EQ(get(4).status, 500);
  EXPECT_EQ(get(4).status, 500);
  EXPECT_EQ(get(4).status, 200);
  EXPECT_NE(page3, page2);
}

TEST(FakeFundService, HistoryFaultCanCloseTheConnectionMidBody) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string whole = RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage).body;
  service.SetHistoryFault(1, {HistoryFault::Kind::kCloseMidBody, "", 1});
  const RawResponse cut = RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage);
  EXPECT_EQ(cut.status, 200);
  EXPECT_NE(cut.head.find("\r\nContent-Length: " + std::to_string(whole.size()) + "\r\n"),
            std::string::npos);
  EXPECT_GT(cut.body.size(), 0u);
  EXPECT_LT(cut.body.size(), whole.size());
  EXPECT_EQ(whole.substr(0, cut.body.size()), cut.body);
  EXPECT_EQ(RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage).body, whole);
}

TEST(FakeFundService, EveryAnswerWaitsAtLeastTheLatency) {
  FakeFundServiceOptions options = SmallScript(ServiceShape::kJsonHistory);
  options.latencyMilliseconds = 3;
  FakeFundService service(Sample(), options);
  const std::uint16_t port = PortOf(service.BaseUrl());
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const RawResponse answer = RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(answer.status, 200);
    EXPECT_GE(elapsed, std::chrono::milliseconds(3)) << "request " << i;
  }
}

// What makes each oddity odd, checked on the body it produces.
TEST(OddHistoryBody, EachBodyIsOddInTheWayItsNameSays) {
  const std::vector<FundDay> rows = MakeTradingDays(20, 2020, 9, 24, 5);
  for (const HistoryOddity oddity : AllHistoryOddities()) {
    SCOPED_TRACE(HistoryOddityName(oddity));
    const std::string body = OddHistoryBody(oddity, rows, 511);
    if (oddity == HistoryOddity::kHundredThousandRows) {
      // Counted without parsing (seconds in a debug build); the rows are
      // made by the same code as the page checked byte for byte above.
      std::size_t rowCount = 0;
      for (std::size_t at = body.find("{\"FSRQ\":\""); at != std::string::npos;
           at = body.find("{\"FSRQ\":\"", at + 1)) {
        ++rowCount;
      }
      EXPECT_EQ(rowCount, 100'000u);
      EXPECT_EQ(body.find("{\"FSRQ\":\"2020-09-24\""), body.find("{\"FSRQ\":\""));
      EXPECT_NE(body.find("\"TotalCount\":100000,"), std::string::npos);
      continue;
    }
    const json parsed = json::parse(body, nullptr, false);
    switch (oddity) {
      case HistoryOddity::kNotJson:
      case HistoryOddity::kTruncated:
        EXPECT_TRUE(parsed.is_discarded());
        break;
      case HistoryOddity::kStrangeCallback: {
        EXPECT_TRUE(parsed.is_discarded());
        const std::size_t open = body.find("({");
        ASSERT_NE(open, std::string::npos);
        const std::size_t close = body.rfind(");");
        EXPECT_EQ(close, body.size() - 2);
        EXPECT_EQ(HistoryDates(body.substr(open + 1, close - open - 1)).size(), 20u);
        break;
      }
      case HistoryOddity::kDataString:
        EXPECT_TRUE(parsed.at("Data").is_string());
        break;
      case HistoryOddity::kDataNull:
        EXPECT_TRUE(parsed.at("Data").is_null());
        break;
      case HistoryOddity::kListMissing:
        EXPECT_FALSE(parsed.at("Data").contains("LSJZList"));
        break;
      case HistoryOddity::kListNotArray:
        EXPECT_TRUE(parsed.at("Data").at("LSJZList").is_object());
        break;
      case HistoryOddity::kRowsMistyped:
        for (const json& row : parsed.at("Data").at("LSJZList")) {
          EXPECT_FALSE(row.is_object() && row.at("FSRQ").is_string() && row.at("JZZZL").is_string())
              << row.dump();
        }
        break;
      case HistoryOddity::kRowsMissingFields:
        for (const json& row : parsed.at("Data").at("LSJZList")) {
          EXPECT_FALSE(row.contains("FSRQ") && row.contains("JZZZL")) << row.dump();
        }
        break;
      case HistoryOddity::kTotalCountString:
        EXPECT_EQ(parsed.at("TotalCount"), "511");
        break;
      case HistoryOddity::kTotalCountMissing:
        EXPECT_FALSE(parsed.contains("TotalCount"));
        EXPECT_EQ(parsed.at("Data").at("LSJZList").size(), 20u);
        break;
      case HistoryOddity::kTotalCountNegative:
        EXPECT_EQ(parsed.at("TotalCount"), -5);
        break;
      case HistoryOddity::kTotalCountEnormous:
        EXPECT_NE(body.find("\"TotalCount\":99999999999999999999,"), std::string::npos);
        break;
      case HistoryOddity::kTotalCountFraction:
        EXPECT_TRUE(parsed.at("TotalCount").is_number_float());
        break;
      case HistoryOddity::kHundredThousandRows:
        break;
    }
  }
}

}  // namespace
}  // namespace testing_support

}  // namespace dalvex
