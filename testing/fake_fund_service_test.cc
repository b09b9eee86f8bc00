/*
 * Tests a local fake HTTP fund service that answers in two shapes: table pages carried in a
 * script, or a JSON history endpoint with a Referer check, JSONP, paging and date bounds. It also
 * serves a per-fund data script and a fund list. Each test builds a FakeFundData from generated
 * trading days, starts a FakeFundService, and talks to it through RawExchange on the port taken
 * from BaseUrl. Answers are compared against what the data object renders itself (TablePage,
 * DaysInRange, DataScript) or against literal bodies. State the service keeps across requests (the
 * request log, per-page faults, the throttle counter) is read back after the exchanges through
 * RequestTargets, Requests and ThrottledCount.
 */
#include "testing/fake_fund_service.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/fake_history_json.h"
#include "testing/raw_exchange.h"

namespace dalvex::testing_support {
namespace {

using nlohmann::json;

// The one Referer the history tests send for fund 000001. The Referer test below shows that a
// request whose Referer does not name this fund's page gets the refusal object instead of rows.
const HeaderList kFundPage = {{"Referer", "http://fundf10.eastmoney.com/jjjz_000001.html"}};

// Only the parameters after the fund code vary between tests, e.g. HistoryTarget("pageIndex=2")
// gives "/f10/lsjz?fundCode=000001&pageIndex=2".
std::string HistoryTarget(const std::string& query) { return "/f10/lsjz?fundCode=000001&" + query; }

// A one-fund data set. The default of 95 days, with the page size capped at 20, splits the history
// into four full pages and one of 15, which the paging tests count on.
FakeFundData Sample(int days = 95) {
  FakeFundData data;
  data.AddFund(
      MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(days, 2020, 9, 24, 7)));
  return data;
}

// scriptBytes sizes the served fund-list script. The list test below shows a different size yields
// a different ETag, so every service built from these options answers the list alike.
FakeFundServiceOptions SmallScript(ServiceShape shape = ServiceShape::kTablePages) {
  FakeFundServiceOptions options;
  options.scriptBytes = 2'000;
  options.shape = shape;
  return options;
}

// The FSRQ dates of a history answer, in order.
std::vector<std::string> HistoryDates(const std::string& body) {
  std::vector<std::string> dates;
  // json::parse and at() throw on a body that is not JSON or lacks Data.LSJZList, so pass only
  // bodies expected to hold rows; refusals and faults are compared as text instead.
  const json parsed = json::parse(body);
  for (const json& row : parsed.at("Data").at("LSJZList")) {
    dates.push_back(row.at("FSRQ").get<std::string>());
  }
  return dates;
}

// Keeps the vector's order, so a fund's stored days (newest first) compare directly with the dates
// of concatenated history pages.
std::vector<std::string> DatesOf(const std::vector<FundDay>& days) {
  std::vector<std::string> dates;
  for (const FundDay& d : days) dates.push_back(d.DateText());
  return dates;
}

// Hundredths are the daily percent times 100: -381 gives "-3.81" and 5 gives "0.05", the sign
// before the leading zero. A day without a change gives an empty text, not "0.00".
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
  // The start date given is the newest day and sits at front() with net value 2.0; the vector runs
  // backwards in time, so back() is the oldest day.
  const std::vector<FundDay> days = MakeTradingDays(300, 2020, 9, 24, 3);
  ASSERT_EQ(days.size(), 300u);
  EXPECT_EQ(days.front().DateText(), "2020-09-24");
  EXPECT_DOUBLE_EQ(days.front().netValue, 2.0);
  int rises = 0, falls = 0, flats = 0;
  // Stops one short of the end because each day's change is measured against the next, older, day.
  for (std::size_t i = 0; i + 1 < days.size(); ++i) {
    const FundDay& d = days[i];
    ASSERT_TRUE(d.changeHundredths.has_value()) << d.DateText();
    // Recomputes the change from the net values, e.g. 2.0 after 1.96 gives (2.0 / 1.96 - 1) * 100,
    // about 2.04. Agreement within 1e-9 means net values are built from the stored hundredths, not
    // merely rounded to match them.
    const double percent = (d.netValue / days[i + 1].netValue - 1.0) * 100.0;
    EXPECT_NEAR(percent, *d.changeHundredths / 100.0, 1e-9) << d.DateText();
    const int h = *d.changeHundredths;
    EXPECT_EQ(d.change, h > 0 ? DayChange::kRise : h < 0 ? DayChange::kFall : DayChange::kFlat);
    // No generated day moves more than 4.00% either way.
    EXPECT_LE(h < 0 ? -h : h, 400);
    (h > 0 ? rises : h < 0 ? falls : flats) += 1;
  }
  // Three hundred days must hold many rises and falls and some flat days, so the tests using
  // generated data see all three marks.
  EXPECT_GT(rises, 50);
  EXPECT_GT(falls, 50);
  EXPECT_GT(flats, 5);
  // The oldest day has no earlier day to compare with, so it has no change and carries the flat
  // mark.
  EXPECT_FALSE(days.back().changeHundredths.has_value());
  EXPECT_EQ(days.back().change, DayChange::kFlat);
}

// On generated days the mark always matches the sign of the hundredths (checked above), so both
// statistics must give the same fifteen values.
TEST(ExpectedStatistics, BothShapesCountTheGeneratedDaysAlike) {
  const std::vector<FundDay> days = MakeTradingDays(500, 2021, 3, 5, 11);
  EXPECT_EQ(ExpectedStatistics(days), ExpectedHistoryStatistics(days));
}

TEST(ExpectedHistoryStatistics, CountsBySignAndSkipsNoChangeAndWeekends) {
  // Builds one day of the same month; the mark is set to rise on every day so that only the
  // hundredths can decide the count.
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
  // Fifteen cells: the rise share for Monday to Friday, then the fall share, then the day counts.
  // Monday counts +100, -50 and +1 and skips the 0: 3 days, 2 rises gives 66.67% and 1 fall gives
  // 33.33%. Tuesday's only day has no change, so it has count 0 and "--%". Wednesday's -1 gives 0%
  // and 100%. The Saturday +300 is not counted.
  const std::array<std::string, 15> expected = {"66.67%", "--%", "0%",   "--%", "--%",
                                                "33.33%", "--%", "100%", "--%", "--%",
                                                "3",      "0",   "1",    "0",   "0"};
  EXPECT_EQ(ExpectedHistoryStatistics(days), expected);
}

TEST(TablePage, RateCellShowsTheSameChangeAsTheJsonRows) {
  FakeFundData data = Sample(3);
  const std::vector<FundDay>& days = data.Find("000001")->days;
  // Page 1 with 20 rows and no date bounds holds all three sample days.
  const std::string page = data.TablePage("000001", 1, 20, "", "");
  for (const FundDay& d : days) {
    // The rate cell is searched only from this row's date cell onwards, so an earlier row's cell
    // cannot satisfy the check.
    const std::size_t at = page.find("<td>" + d.DateText() + "</td>");
    ASSERT_NE(at, std::string::npos) << d.DateText();
    // The cell class follows the mark: red for a rise, grn for a fall, bck for flat.
    const std::string cls = d.change == DayChange::kRise   ? "red"
                            : d.change == DayChange::kFall ? "grn"
                                                           : "bck";
    // A day with a change shows its two-decimal text plus "%"; the first day shows an empty cell.
    const std::string rate = d.changeHundredths ? d.ChangeText() + "%" : "";
    EXPECT_NE(page.find("<td class='tor bold " + cls + "'>" + rate + "</td>", at),
              std::string::npos)
        << d.DateText();
  }
  // The fund's first day: black, no rate.
  EXPECT_NE(page.find("<td class='tor bold bck'></td>"), std::string::npos);
  // The script's trailer gives the record count and paging: 3 records fit on one page.
  EXPECT_NE(page.find(",records:3,pages:1,curpage:1};"), std::string::npos);
}

TEST(FakeFundService, TableShapeAnswersPagesWithTheirCount) {
  FakeFundService service(Sample(), SmallScript());
  const RawResponse list = RawExchange(PortOf(service.BaseUrl()), "/js/fundcode_search.js");
  EXPECT_EQ(list.status, 200);
  // A list entry begins with the code, "ABBR" plus the code, then the fund name.
  EXPECT_NE(list.body.find("[\"000001\",\"ABBR000001\",\"华夏成长混合\""), std::string::npos);
  // per=40 is asked for, yet the body equals TablePage with 20 per page, so the service caps the
  // page size at 20: 95 records make 5 pages (95/20 rounded up) and page 5 is the last.
  const RawResponse page = RawExchange(PortOf(service.BaseUrl()),
                                       "/f10/F10DataApi.aspx?type=lsjz&code=000001&page=5&per=40");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, service.data().TablePage("000001", 5, 20, "", ""));
  EXPECT_NE(page.body.find(",records:95,pages:5,curpage:5};"), std::string::npos);
}

// In the JSON shape the table endpoint is no longer served: it redirects to a path on which it is
// then not found.
TEST(FakeFundService, JsonShapeRedirectsTheTablePageToAHostWhereItIsNotFound) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string query = "?type=lsjz&code=000001&page=1&per=40&sdate=&edate=";
  const RawResponse moved = RawExchange(port, "/f10/F10DataApi.aspx" + query);
  EXPECT_EQ(moved.status, 302);
  const std::string location =
      "http://127.0.0.1:" + std::to_string(port) + "/F10DataApi.aspx" + query;
  EXPECT_NE(moved.head.find("\r\nLocation: " + location + "\r\n"), std::string::npos) << moved.head;
  // Neither the redirect nor the 404 may carry table paging, so a client cannot mistake either for
  // a page.
  EXPECT_EQ(moved.body.find("pages:"), std::string::npos);

  const RawResponse gone = RawExchange(port, "/F10DataApi.aspx" + query);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body.find("pages:"), std::string::npos);

  EXPECT_EQ(RawExchange(port, "/js/fundcode_search.js").status, 200);
  // Every request is logged in arrival order, the redirected target included: three requests, the
  // second being the path the Location named.
  const std::vector<std::string> targets = service.RequestTargets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[1], "/F10DataApi.aspx" + query);
}

TEST(FakeFundService, HistoryPageIsByteForByteTheServiceShape) {
  FakeFundData data;
  // A two-day fund built by hand: the newest day falls 3.81%, and the older first day has no
  // change and a flat mark.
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
  // Days are passed newest first, the order the history rows are written in.
  data.AddFund(MakeFund("161725", "招商中证白酒指数", "指数型-股票", {newest, first}));
  FakeFundService service(std::move(data), SmallScript(ServiceShape::kJsonHistory));

  const RawResponse answer =
      RawExchange(PortOf(service.BaseUrl()),
                  "/f10/lsjz?fundCode=161725&pageIndex=1&pageSize=20&startDate=&endDate=",
                  {{"Referer", "http://fundf10.eastmoney.com/jjjz_161725.html"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.head.find("\r\nContent-Type: application/json; charset=utf-8\r\n"),
            std::string::npos);
  // Every field after JZZZL is the same for both rows; %s is replaced by "-3.81" for the newest
  // day and by nothing for the first day.
  const std::string row =
      "\"SDATE\":null,\"ACTUALSYI\":\"\",\"NAVTYPE\":\"1\",\"JZZZL\":\"%s\",\"SGZT\":\"开放申购\","
      "\"SHZT\":\"开放赎回\",\"FHFCZ\":\"\",\"FHFCBZ\":\"\",\"DTYPE\":null,\"FHSP\":\"\"}";
  std::string rowNewest = row, rowFirst = row;
  rowNewest.replace(rowNewest.find("%s"), 2, "-3.81");
  rowFirst.replace(rowFirst.find("%s"), 2, "");
  // Net values are written with four decimals (4.868 becomes "4.8680"), LJJZ repeats DWJZ, and
  // TotalCount, PageSize and PageIndex reflect the fund and the request.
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
  // pageSize=1000 is capped to 20, so pages 1-4 hold 20 rows, page 5 holds 15, and page 6, past
  // the end, still answers 200 with no rows and the full TotalCount.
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
  // Joined in page order, the rows are exactly the fund's days, newest first, with none repeated
  // or skipped.
  EXPECT_EQ(all, DatesOf(service.data().Find("000001")->days));

  // A smaller size is honoured; a missing or bad page index is page 1.
  EXPECT_EQ(HistoryDates(RawExchange(port, HistoryTarget("pageIndex=2&pageSize=7"), kFundPage).body)
                .size(),
            7u);
  // A missing pageIndex and a non-numeric one produce the same body, both page 1.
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
  // Empty, unparsable or wrongly formatted bounds (encoded slashes, "nonsense") count as open. A
  // start after the end is passed through as given, and DaysInRange decides what that yields.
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
    // Six pages of at most 20 rows cover every range of the 95-day fund.
    for (int index = 1; index <= 6; ++index) {
      const RawResponse page = RawExchange(
          port, HistoryTarget("pageIndex=" + std::to_string(index) + "&" + c.query), kFundPage);
      // TotalCount counts only the days inside the bounds, on every page, even past the last row.
      EXPECT_EQ(json::parse(page.body).at("TotalCount"), expected.size()) << c.query;
      const std::vector<std::string> dates = HistoryDates(page.body);
      all.insert(all.end(), dates.begin(), dates.end());
    }
    EXPECT_EQ(all, DatesOf(expected)) << c.query;
  }
  // Pins DaysInRange itself: the first case spans three full working weeks, and 15 days means both
  // bounds are included.
  EXPECT_EQ(data.DaysInRange("000001", "2020-08-03", "2020-08-21").size(), 15u);
}

TEST(FakeFundService, HistoryCallbackWrapsTheSameJson) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  // The "_" parameter added below must not change the rows; only the callback wraps them.
  const std::string plain = RawExchange(port, HistoryTarget("pageIndex=2"), kFundPage).body;
  const RawResponse wrapped = RawExchange(
      port, HistoryTarget("pageIndex=2&callback=jQuery183_1600000000000&_=1600000000001"),
      kFundPage);
  // The wrapper is the callback name, then the exact plain body in parentheses, and the content
  // type switches to text/plain.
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
  // The Referer must name this fund's page as exactly jjjz_<code>.html. A prefix such as "x", a
  // suffix such as ".bak", another fund's code or a bare host are refused. The header name's case,
  // the host, a query and a fragment do not matter, and a relative path is accepted.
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
    // A refusal is still status 200; only the body tells it apart.
    EXPECT_EQ(answer.status, 200);
    if (accepted) {
      EXPECT_EQ(HistoryDates(answer.body).size(), 20u) << answer.head;
    } else {
      EXPECT_EQ(answer.body, refused) << answer.head;
    }
  }
  // With a callback, the refusal is wrapped like any other history answer.
  EXPECT_EQ(RawExchange(port, HistoryTarget("callback=cb"), {}).body, "cb(" + refused + ")");
  // The log keeps the headers, so a test can check what the client sent.
  const std::vector<HttpRequest> requests = service.Requests();
  // Refused requests are logged too: nine cases plus the callback request. Entry 0 had no headers
  // at all; entry 6 is the first accepted case.
  ASSERT_EQ(requests.size(), cases.size() + 1);
  EXPECT_FALSE(requests[0].Header("Referer").has_value());
  EXPECT_EQ(requests[6].Header("Referer"), "http://fundf10.eastmoney.com/jjjz_000001.html");
}

TEST(FakeFundService, HistoryOfAnUnknownCodeIsAnEmptyListWithoutError) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const RawResponse answer =
      RawExchange(PortOf(service.BaseUrl()), "/f10/lsjz?fundCode=123456&pageIndex=1&pageSize=20",
                  {{"Referer", "http://fundf10.eastmoney.com/jjjz_123456.html"}});
  // An unknown code is not refused: ErrCode 0 with an empty list, and null FundType and Feature.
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
  // The clean bodies are taken before any fault is set, so each faulty answer can be compared with
  // what the page would otherwise be.
  const std::string page1 = get(1).body, page2 = get(2).body, page3 = get(3).body;

  // A fault is keyed by page index. Its last field is how many answers it affects: 1 for one
  // answer, 2 for two, and -1 for every answer.
  service.SetHistoryFault(2, {HistoryFault::Kind::kBody, "not json at all", 1});
  service.SetHistoryFault(3, {HistoryFault::Kind::kRepeatPreviousPage, "", -1});
  service.SetHistoryFault(4, {HistoryFault::Kind::kServerError, "", 2});
  EXPECT_EQ(get(1).body, page1);
  const RawResponse odd = get(2);
  EXPECT_EQ(odd.status, 200);
  EXPECT_EQ(odd.body, "not json at all");
  EXPECT_EQ(get(2).body, page2);  // once only
  // Repeat-previous makes page 3 answer page 2's body.
  EXPECT_EQ(get(3).body, page2);
  EXPECT_EQ(get(3).body, page2);  // every time
  EXPECT_EQ(get(4).status, 500);
  EXPECT_EQ(get(4).status, 500);
  EXPECT_EQ(get(4).status, 200);
  // Confirms page 3 really differs from page 2, so the repeat checks above are not met by chance.
  EXPECT_NE(page3, page2);
}

TEST(FakeFundService, HistoryFaultCanCloseTheConnectionMidBody) {
  FakeFundService service(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string whole = RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage).body;
  // Affects only the next answer for page 1.
  service.SetHistoryFault(1, {HistoryFault::Kind::kCloseMidBody, "", 1});
  const RawResponse cut = RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage);
  EXPECT_EQ(cut.status, 200);
  // The head still announces the full length, but the body stops early at a non-empty prefix of
  // the real one, so a client sees a short read, not a different body.
  EXPECT_NE(cut.head.find("\r\nContent-Length: " + std::to_string(whole.size()) + "\r\n"),
            std::string::npos);
  EXPECT_GT(cut.body.size(), 0u);
  EXPECT_LT(cut.body.size(), whole.size());
  EXPECT_EQ(whole.substr(0, cut.body.size()), cut.body);
  // The fault is used up, and the same request gets the whole body again.
  EXPECT_EQ(RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage).body, whole);
}

TEST(FakeFundService, EveryAnswerWaitsAtLeastTheLatency) {
  FakeFundServiceOptions options = SmallScript(ServiceShape::kJsonHistory);
  options.latencyMilliseconds = 3;
  FakeFundService service(Sample(), options);
  const std::uint16_t port = PortOf(service.BaseUrl());
  // Thirty repetitions, so that a single answer arriving early is caught.
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const RawResponse answer = RawExchange(port, HistoryTarget("pageIndex=1"), kFundPage);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(answer.status, 200);
    EXPECT_GE(elapsed, std::chrono::milliseconds(3)) << "request " << i;
  }
}

// The text of the array or object assigned by the statement "var <name> =",
// found outside strings and comments and cut where its brackets close
// (brackets inside strings do not count). Empty when there is no such
// statement.
std::string AssignedValue(const std::string& script, const std::string& name) {
  // Matching "var " plus the name alone would also hit "var ab" when looking for "a"; the checks
  // below require a boundary on both sides.
  const std::string statement = "var " + name;
  // Skips the string or comment starting at `at`; returns where it ends, or
  // `at` when none starts there.
  auto skip = [&](std::size_t at) {
    const char c = script[at];
    if (c == '"' || c == '\'') {
      std::size_t i = at + 1;
      while (i < script.size() && script[i] != c) i += script[i] == '\\' ? 2 : 1;
      return i + 1;
    }
    if (script.compare(at, 2, "/*") == 0) {
      const std::size_t end = script.find("*/", at + 2);
      return end == std::string::npos ? script.size() : end + 2;
    }
    return at;
  };
  std::size_t at = 0;
  while (at < script.size()) {
    const std::size_t skipped = skip(at);
    if (skipped != at) {
      at = skipped;
      continue;
    }
    // The character before "var" must not be a letter or digit, so "xvar a" is not taken for the
    // statement.
    const bool boundary = at == 0 || !std::isalnum(static_cast<unsigned char>(script[at - 1]));
    const std::size_t after = at + statement.size();
    // After the name, a letter, digit or underscore means a longer name, e.g. "var ab" when
    // looking for "a", so the scan moves on one character.
    if (!boundary || script.compare(at, statement.size(), statement) != 0 ||
        (after < script.size() &&
         (std::isalnum(static_cast<unsigned char>(script[after])) || script[after] == '_'))) {
      ++at;
      continue;
    }
    // Whatever lies between the name and the first bracket (the "=" and spaces) is not checked.
    const std::size_t open = script.find_first_of("[{", after);
    if (open == std::string::npos) return "";
    // Counts both bracket kinds together while skipping strings and comments, so "]" or "}" inside
    // a string does not close the value. The text returned runs through the bracket that brings
    // the depth back to zero.
    int depth = 0;
    for (std::size_t i = open; i < script.size();) {
      const std::size_t next = skip(i);
      if (next != i) {
        i = next;
        continue;
      }
      if (script[i] == '[' || script[i] == '{') ++depth;
      if ((script[i] == ']' || script[i] == '}') && --depth == 0) {
        return script.substr(open, i + 1 - open);
      }
      ++i;
    }
    // Only the first real statement is considered: if its brackets never balance, the result is
    // empty even if a later statement would match.
    return "";
  }
  return "";
}

TEST(AssignedValue, FindsTheStatementNotItsNameInsideAStringOrComment) {
  const std::string script =
      "/* var a = [9] */ var b = \"var a = [8]\"; var ab = [7]; var a = [\"]\", [1, {\"k\": "
      "\"}\"}]]; var c = {\"d\": [2]};";
  // Trace: the commented "var a", the "var a" inside b's string and "var ab" are all passed over;
  // the real value keeps the "]" and "}" that sit inside strings.
  EXPECT_EQ(AssignedValue(script, "a"), "[\"]\", [1, {\"k\": \"}\"}]]");
  EXPECT_EQ(AssignedValue(script, "c"), "{\"d\": [2]}");
  EXPECT_EQ(AssignedValue(script, "missing"), "");
}

TEST(BeijingMidnightMilliseconds, IsTheDaysMidnightAtUtcPlusEight) {
  // Dates and x values as the service writes them (2013 and 2020 points of a
  // real data script), and the epoch itself.
  struct Case {
    int year, month, day;
    std::int64_t x;
  };
  // Midnight at UTC+8 is 8 hours before UTC midnight, so the epoch day gives -28,800,000 ms and
  // the next day 86,400,000 less that, 57,600,000.
  const std::vector<Case> cases = {{1970, 1, 1, -28'800'000},
                                   {1970, 1, 2, 57'600'000},
                                   {2013, 3, 20, 1'363'708'800'000},
                                   {2013, 6, 30, 1'372'521'600'000},
                                   {2020, 8, 24, 1'598'198'400'000}};
  for (const Case& c : cases) {
    EXPECT_EQ(BeijingMidnightMilliseconds(c.year, c.month, c.day), c.x)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(FakeFundService, DataScriptIsServedInBothShapesAndUnknownCodesAreNotFound) {
  for (const ServiceShape shape : {ServiceShape::kTablePages, ServiceShape::kJsonHistory}) {
    FakeFundService service(Sample(), SmallScript(shape));
    const std::uint16_t port = PortOf(service.BaseUrl());
    const std::string script = service.data().DataScript("000001");
    ASSERT_FALSE(script.empty());
    // The script starts with a timestamp comment and the ishb line, and ends with a 14-character
    // date comment.
    EXPECT_EQ(script.rfind("/*2026-12-12 10:00:00*/\nvar ishb = false;\n", 0), 0u);
    EXPECT_NE(script.find("var fS_code = \"000001\";"), std::string::npos);
    EXPECT_EQ(script.substr(script.size() - 14), "/*2026-12-12*/");
    struct Case {
      std::string target;
      int status;
    };
    // A query string after ".js" is ignored; an unknown code, a missing ".js" or an empty code
    // each give 404.
    const std::vector<Case> cases = {{"/pingzhongdata/000001.js", 200},
                                     {"/pingzhongdata/000001.js?v=20261212100000", 200},
                                     {"/pingzhongdata/123456.js", 404},
                                     {"/pingzhongdata/000001", 404},
                                     {"/pingzhongdata/.js", 404}};
    for (const Case& c : cases) {
      const RawResponse answer = RawExchange(port, c.target);
      EXPECT_EQ(answer.status, c.status) << c.target;
      if (c.status == 200) {
        EXPECT_EQ(answer.body, script) << c.target;
        EXPECT_NE(answer.head.find("\r\nContent-Type: application/javascript; charset=utf-8\r\n"),
                  std::string::npos);
      } else {
        // A 404 body mentions 404 and carries no script variables.
        EXPECT_EQ(answer.body.find("var "), std::string::npos) << c.target;
        EXPECT_NE(answer.body.find("404"), std::string::npos) << c.target;
      }
    }
  }
}

TEST(FakeFundData, NetWorthTrendHoldsEveryDayAndWeekendHalfYearEndsOldestFirst) {
  using namespace std::chrono;
  // From 2017-09 to 2020-01: half-year ends on 2017-12-31 (Sunday),
  // 2018-06-30 (Saturday), 2018-12-31, 2019-06-30 (Sunday), 2019-12-31.
  const FakeFund fund =
      MakeFund("000001", "华夏成长混合", "混合型-灵活", MakeTradingDays(600, 2020, 1, 10, 21));
  FakeFundData data;
  data.AddFund(fund);
  const std::string script = data.DataScript("000001");
  const std::string array = AssignedValue(script, "Data_netWorthTrend");
  ASSERT_FALSE(array.empty());
  const json points = json::parse(array);
  ASSERT_TRUE(points.is_array());

  // The expected points, walking the calendar from the oldest day to the
  // newest: each fund day, and each half-year end on a weekend between them
  // with the value of the day before it.
  struct Expected {
    std::int64_t x;
    double y;
    double equityReturn;
    bool weekend;
  };
  // Indexing by calendar day orders the points oldest first, although fund.days is stored newest
  // first.
  std::map<sys_days, const FundDay*> byDate;
  for (const FundDay& d : fund.days) {
    byDate[sys_days(year_month_day(year(d.year), month(static_cast<unsigned>(d.month)),
                                   day(static_cast<unsigned>(d.day))))] = &d;
  }
  std::vector<Expected> expected;
  const FundDay* previous = nullptr;
  // The walk starts on a fund day, so previous is set before any weekend half-year end can need
  // it.
  for (sys_days date = byDate.begin()->first; date <= byDate.rbegin()->first; date += days(1)) {
    const year_month_day ymd(date);
    const int y = int(ymd.year()), m = int(unsigned(ymd.month())), d = int(unsigned(ymd.day()));
    const std::int64_t x = BeijingMidnightMilliseconds(y, m, d);
    const auto found = byDate.find(date);
    if (found != byDate.end()) {
      const FundDay& fundDay = *found->second;
      // The return is the day's hundredths divided by 100, and 0 for the first day, which has no
      // change.
      expected.push_back(
          {x, fundDay.netValue, fundDay.changeHundredths.value_or(0) / 100.0, false});
      previous = &fundDay;
      continue;
    }
    const weekday w(date);
    // A half-year end (June 30 or December 31) falling on a weekend gets its own point, with the
    // previous fund day's value and a return of 0. Other non-trading days get none.
    const bool halfYearEnd = (m == 6 && d == 30) || (m == 12 && d == 31);
    if (halfYearEnd && (w == Saturday || w == Sunday)) {
      expected.push_back({x, previous->netValue, 0.0, true});
    }
  }
  int weekendPoints = 0;
  for (const Expected& e : expected) weekendPoints += e.weekend ? 1 : 0;
  ASSERT_EQ(weekendPoints, 3);  // the fixture spans the three weekend ends named above

  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& p = points[i];
    SCOPED_TRACE("point " + std::to_string(i) + ": " + p.dump());
    EXPECT_EQ(p.at("x").get<std::int64_t>(), expected[i].x);
    // A tolerance of 0.00005 is half a unit in the fourth decimal, so the script may round values
    // to four places.
    EXPECT_NEAR(p.at("y").get<double>(), expected[i].y, 0.00005);
    EXPECT_NEAR(p.at("equityReturn").get<double>(), expected[i].equityReturn, 1e-9);
    EXPECT_EQ(p.at("unitMoney"), "");
  }
  // The fund's first day writes an integer 0, a flat or weekend day 0.0.
  EXPECT_TRUE(points.front().at("equityReturn").is_number_integer());
  bool flatFloat = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const json& r = points[i].at("equityReturn");
    flatFloat = flatFloat || (r.is_number_float() && r.get<double>() == 0.0);
  }
  EXPECT_TRUE(flatFloat);
  // Laid out irregularly: line breaks and both spacings inside the array.
  EXPECT_NE(array.find("\n    \"x\": "), std::string::npos);
  EXPECT_NE(array.find("{\"x\": "), std::string::npos);
  EXPECT_NE(array.find("{\"x\":1"), std::string::npos);

  // The accumulated series has the same points; the series after it hold
  // x values too, which a reader running past the array would count.
  const json accumulated = json::parse(AssignedValue(script, "Data_ACWorthTrend"));
  ASSERT_EQ(accumulated.size(), expected.size());
  // Accumulated points are arrays whose first element is x; the newest x must match the last
  // expected point.
  EXPECT_EQ(accumulated.back().at(0), expected.back().x);
  EXPECT_FALSE(
      json::parse(AssignedValue(script, "Data_rateInSimilarType")).at(0).at("x").is_null());
  EXPECT_TRUE(json::parse(AssignedValue(script, "Data_fluctuationScale")).is_object());
  // The traps: a string holding "]; var Data_netWorthTrend = [1]" and a
  // comment with brackets right before the array.
  EXPECT_LT(
      script.find("\"净值]; var Data_netWorthTrend = [1]\""),
      script.find("equityReturn-净值回报 unitMoney-每份派送金 [ ] { } */\nvar Data_netWorthTrend"));
}

TEST(FakeFundData, MoneyMarketFundHasIncomeSeriesAndFlatHistoryRows) {
  FakeFund fund =
      MakeFund("000198", "天弘余额宝货币", "货币型-普通货币", MakeTradingDays(30, 2020, 9, 24, 4));
  fund.moneyMarket = true;
  FakeFundData data;
  data.AddFund(fund);
  FakeFundService service(std::move(data), SmallScript(ServiceShape::kJsonHistory));
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string script = RawExchange(port, "/pingzhongdata/000198.js").body;
  // A money-market fund has no net-worth or accumulated series; it has the two income series
  // instead.
  EXPECT_EQ(AssignedValue(script, "Data_netWorthTrend"), "");
  EXPECT_EQ(AssignedValue(script, "Data_ACWorthTrend"), "");
  const json income = json::parse(AssignedValue(script, "Data_millionCopiesIncome"));
  const json yield = json::parse(AssignedValue(script, "Data_sevenDaysYearIncome"));
  ASSERT_EQ(income.size(), fund.days.size());
  ASSERT_EQ(yield.size(), fund.days.size());
  for (std::size_t i = 0; i < fund.days.size(); ++i) {
    // Series points run oldest first while fund.days runs newest first, hence the reversed index.
    const FundDay& d = fund.days[fund.days.size() - 1 - i];  // oldest first
    const std::int64_t x = BeijingMidnightMilliseconds(d.year, d.month, d.day);
    EXPECT_EQ(income[i].at(0), x) << i;
    EXPECT_EQ(yield[i].at(0), x) << i;
    // The income value is the day's net value, within half a unit of the fourth decimal.
    EXPECT_NEAR(income[i].at(1).get<double>(), d.netValue, 0.00005) << i;
  }

  const json page =
      json::parse(RawExchange(port, "/f10/lsjz?fundCode=000198&pageIndex=1&pageSize=20",
                              {{"Referer", "http://fundf10.eastmoney.com/jjjz_000198.html"}})
                      .body);
  // The history marks the fund with type "005" rather than "001", and every row's change is "0.00"
  // whatever the generated change was.
  EXPECT_EQ(page.at("Data").at("FundType"), "005");
  const json& rows = page.at("Data").at("LSJZList");
  ASSERT_EQ(rows.size(), 20u);
  for (const json& row : rows) EXPECT_EQ(row.at("JZZZL"), "0.00") << row.dump();
  // A fund that is not a money-market fund keeps its type and changes.
  FakeFundService ordinary(Sample(), SmallScript(ServiceShape::kJsonHistory));
  const json other = json::parse(
      RawExchange(PortOf(ordinary.BaseUrl()), HistoryTarget("pageIndex=1"), kFundPage).body);
  EXPECT_EQ(other.at("Data").at("FundType"), "001");
  // For an ordinary fund, the first row's change is the newest day's own change text.
  EXPECT_EQ(other.at("Data").at("LSJZList").at(0).at("JZZZL"),
            ordinary.data().Find("000001")->days.front().ChangeText());
}

TEST(FakeFundService, EveryNthHistoryRequestIsThrottled) {
  enum class Ask { kPage, kPageJsonp, kPageWithoutReferer, kScript, kList };
  struct Case {
    int every;
    std::vector<Ask> asks;
    std::vector<bool> throttled;  // per ask
  };
  // Counted requests are history pages carrying the right Referer (JSONP or not) and data scripts;
  // pages without the Referer and the fund list never count. With every=3 the counted requests
  // fall on asks 1, 4, 5, 6, 7, 8, 9 and 10, so the 3rd and 6th of them, asks 5 and 8, are
  // throttled. every=1 throttles each counted request, and 0 throttles none.
  const std::vector<Case> cases = {
      // Pages without the Referer and the fund list do not count.
      {3,
       {Ask::kPage, Ask::kPageWithoutReferer, Ask::kList, Ask::kScript, Ask::kPage, Ask::kPage,
        Ask::kScript, Ask::kScript, Ask::kPageJsonp, Ask::kPage},
       {false, false, false, false, true, false, false, true, false, false}},
      {1, {Ask::kPage, Ask::kScript, Ask::kPageJsonp, Ask::kList}, {true, true, true, false}},
      {0, {Ask::kPage, Ask::kScript, Ask::kPage, Ask::kScript}, {false, false, false, false}},
  };
  // A throttled page answers 200 with this object: Data null and ErrCode 0, not the refusal.
  const std::string empty =
      "{\"Data\":null,\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":0,\"Expansion\":null,"
      "\"PageSize\":0,\"PageIndex\":0}";
  for (const Case& c : cases) {
    FakeFundServiceOptions options = SmallScript(ServiceShape::kJsonHistory);
    options.throttleEvery = c.every;
    FakeFundService service(Sample(), options);
    const std::uint16_t port = PortOf(service.BaseUrl());
    std::size_t expectedThrottled = 0;
    for (std::size_t i = 0; i < c.asks.size(); ++i) {
      SCOPED_TRACE("every " + std::to_string(c.every) + ", ask " + std::to_string(i + 1));
      const bool throttled = c.throttled[i];
      expectedThrottled += throttled ? 1 : 0;
      switch (c.asks[i]) {
        case Ask::kPage:
        case Ask::kPageJsonp: {
          const bool jsonp = c.asks[i] == Ask::kPageJsonp;
          const RawResponse answer = RawExchange(
              port, HistoryTarget(jsonp ? "pageIndex=1&callback=cb" : "pageIndex=1"), kFundPage);
          EXPECT_EQ(answer.status, 200);
          std::string body = answer.body;
          if (jsonp) {
            ASSERT_EQ(body.substr(0, 3), "cb(");
            // Strips "cb(" and the closing ")" to compare the inner object.
            body = body.substr(3, body.size() - 4);
          }
          if (throttled) {
            EXPECT_EQ(body, empty);
          } else {
            EXPECT_EQ(HistoryDates(body).size(), 20u);
          }
          break;
        }
        case Ask::kPageWithoutReferer:
          EXPECT_NE(RawExchange(port, HistoryTarget("pageIndex=1")).body.find("-999"),
                    std::string::npos);
          break;
        case Ask::kScript: {
          const RawResponse answer = RawExchange(port, "/pingzhongdata/000001.js");
          EXPECT_EQ(answer.status, 200);
          // A throttled script answers 200 with an empty body, and the head still gives a matching
          // Content-Length of 0.
          EXPECT_EQ(answer.body.empty(), throttled);
          EXPECT_NE(answer.head.find("\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                     "\r\n"),
                    std::string::npos);
          break;
        }
        case Ask::kList:
          EXPECT_GT(RawExchange(port, "/js/fundcode_search.js").body.size(), 1000u);
          break;
      }
      // ThrottledCount is a running total, checked after every request.
      EXPECT_EQ(service.ThrottledCount(), expectedThrottled);
    }
  }
}

TEST(FakeFundService, FundListAnswersConditionalRequestsWithNotModified) {
  FakeFundService service(Sample(), SmallScript());
  const std::uint16_t port = PortOf(service.BaseUrl());
  const RawResponse plain = RawExchange(port, "/js/fundcode_search.js");
  ASSERT_EQ(plain.status, 200);
  // Looks for "\r\n" plus the name so the status line never matches. The offset adds 4 for the
  // "\r\n" before and the ": " after the name. The match is case-sensitive, and an absent header
  // gives "".
  auto header = [](const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
  };
  const std::string etag = header(plain.head, "ETag");
  ASSERT_GE(etag.size(), 3u);
  EXPECT_EQ(etag.front(), '"');
  EXPECT_EQ(etag.back(), '"');
  const std::string lastModified = "Sat, 12 Dec 2026 02:00:00 GMT";
  EXPECT_EQ(header(plain.head, "Last-Modified"), lastModified);
  // The same script gets the same tag from another service; another script
  // another tag.
  EXPECT_EQ(header(RawExchange(PortOf(FakeFundService(Sample(), SmallScript()).BaseUrl()),
                               "/js/fundcode_search.js")
                       .head,
                   "ETag"),
            etag);
  FakeFundServiceOptions larger = SmallScript();
  larger.scriptBytes = 5'000;
  EXPECT_NE(header(RawExchange(PortOf(FakeFundService(Sample(), larger).BaseUrl()),
                               "/js/fundcode_search.js")
                       .head,
                   "ETag"),
            etag);

  struct Case {
    bool validators;
    HeaderList headers;
    int status;
  };
  const std::string otherDate = "Fri, 11 Dec 2026 02:00:00 GMT";
  // Header names match in any case. If-None-Match decides when present. If-Modified-Since gives
  // 304 only on an exact match with Last-Modified, so an earlier date still gets 200. Without
  // listValidators, conditional headers are ignored.
  const std::vector<Case> cases = {
      {true, {{"If-None-Match", etag}}, 304},
      {true, {{"if-none-match", etag}}, 304},
      {true, {{"If-None-Match", "\"0123\""}}, 200},
      {true, {{"If-Modified-Since", lastModified}}, 304},
      {true, {{"If-Modified-Since", otherDate}}, 200},
      // If-None-Match decides when both are present.
      {true, {{"If-None-Match", "\"0123\""}, {"If-Modified-Since", lastModified}}, 200},
      {true, {{"If-None-Match", etag}, {"If-Modified-Since", otherDate}}, 304},
      {false, {}, 200},
      {false, {{"If-None-Match", etag}}, 200},
      {false, {{"If-Modified-Since", lastModified}}, 200},
  };
  for (const Case& c : cases) {
    FakeFundServiceOptions options = SmallScript();
    options.listValidators = c.validators;
    FakeFundService conditional(Sample(), options);
    const RawResponse answer =
        RawExchange(PortOf(conditional.BaseUrl()), "/js/fundcode_search.js", c.headers);
    SCOPED_TRACE(answer.head);
    EXPECT_EQ(answer.status, c.status);
    // Every answer, 304 included, ends with the connection closed; a 304 sends neither a body nor
    // a Content-Length.
    EXPECT_EQ(answer.end, RawResponse::End::kClosed);
    if (c.status == 304) {
      EXPECT_EQ(answer.body, "");
      EXPECT_EQ(header(answer.head, "Content-Length"), "");
    } else {
      EXPECT_EQ(answer.body, plain.body);
    }
    // Validators are sent only when listValidators is on, on 200 and 304 alike.
    EXPECT_EQ(header(answer.head, "ETag"), c.validators ? etag : "");
    EXPECT_EQ(header(answer.head, "Last-Modified"), c.validators ? lastModified : "");
  }
}

// What makes each oddity odd, checked on the body it produces.
TEST(OddHistoryBody, EachBodyIsOddInTheWayItsNameSays) {
  const std::vector<FundDay> rows = MakeTradingDays(20, 2020, 9, 24, 5);
  for (const HistoryOddity oddity : AllHistoryOddities()) {
    SCOPED_TRACE(HistoryOddityName(oddity));
    // 511 is the row total the odd bodies state, as the string TotalCount case shows.
    const std::string body = OddHistoryBody(oddity, rows, 511);
    if (oddity == HistoryOddity::kHundredThousandRows) {
      // Counted without parsing (seconds in a debug build); the rows are
      // made by the same code as the page checked byte for byte above.
      std::size_t rowCount = 0;
      // Counts the row-start marker instead of parsing; the first row starts with the newest given
      // day.
      for (std::size_t at = body.find("{\"FSRQ\":\""); at != std::string::npos;
           at = body.find("{\"FSRQ\":\"", at + 1)) {
        ++rowCount;
      }
      EXPECT_EQ(rowCount, 100'000u);
      EXPECT_EQ(body.find("{\"FSRQ\":\"2020-09-24\""), body.find("{\"FSRQ\":\""));
      EXPECT_NE(body.find("\"TotalCount\":100000,"), std::string::npos);
      continue;
    }
    // Parsing without exceptions: a body that is not JSON comes back discarded instead of
    // throwing.
    const json parsed = json::parse(body, nullptr, false);
    switch (oddity) {
      case HistoryOddity::kNotJson:
      case HistoryOddity::kTruncated:
        EXPECT_TRUE(parsed.is_discarded());
        break;
      case HistoryOddity::kStrangeCallback: {
        EXPECT_TRUE(parsed.is_discarded());
        // The JSON sits inside a callback call that ends the body with ");"; the object between
        // the parentheses parses and holds all 20 rows.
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
        // Each row fails at least one of three tests: being an object, a string FSRQ, a string
        // JZZZL.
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
        // Checked on the text because the number is beyond the 64-bit integer range.
        EXPECT_NE(body.find("\"TotalCount\":99999999999999999999,"), std::string::npos);
        break;
      case HistoryOddity::kTotalCountFraction:
        EXPECT_TRUE(parsed.at("TotalCount").is_number_float());
        break;
      // Handled before the switch; listed so the switch names every oddity.
      case HistoryOddity::kHundredThousandRows:
        break;
    }
  }
}

}  // namespace
}  // namespace dalvex::testing_support
