/*
 * Checks HostileService over real loopback connections with RawExchange. Each test starts a
 * service for one case and its options, then sends table, history or fund-list requests. It
 * compares the raw bytes, status, how the connection ended, timings and the service's counters
 * with what the fake fund data yields. Expected pages come from the service's own data(), so they
 * match the well-behaved answers byte for byte.
 */
#include "testing/hostile_service.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process_memory.h"
#include "testing/raw_exchange.h"

namespace dalvex::testing_support {
namespace {

using std::chrono::milliseconds;

// A Referer naming fund 000001's page, which history requests need to be answered and, under
// kHistoryPages, to be aimed at.
const HeaderList kFundPage = {{"Referer", "http://fundf10.eastmoney.com/jjjz_000001.html"}};

// A table page request for fund 000001; NormalTable builds its expected body with 20 rows a page.
std::string TableTarget(int page) {
  return "/f10/F10DataApi.aspx?type=lsjz&code=000001&page=" + std::to_string(page) +
         "&per=40&sdate=&edate=";
}

std::string HistoryTarget(int page) {
  return "/f10/lsjz?fundCode=000001&pageIndex=" + std::to_string(page) +
         "&pageSize=20&startDate=&endDate=";
}

// The table page the well-behaved service answers.
std::string NormalTable(const HostileService& service, int page) {
  return service.data().TablePage("000001", page, 20, "", "");
}

// Http09 aims at the table pages by default, so the fund list and the history come back unchanged
// and only the table request misbehaves.
TEST(HostileService, UnaimedRequestsAreAnsweredAsTheFakeServiceWould) {
  HostileService service(HostileCase::kHttp09);  // aimed at the table pages
  ASSERT_TRUE(service.ok());
  const std::uint16_t port = PortOf(service.BaseUrl());
  const RawResponse list = RawExchange(port, "/js/fundcode_search.js");
  EXPECT_EQ(list.status, 200);
  EXPECT_NE(list.body.find("[\"000001\",\"ABBR000001\",\"华夏成长混合\""), std::string::npos);
  const RawResponse history = RawExchange(port, HistoryTarget(2), kFundPage);
  EXPECT_EQ(history.body, service.data().HistoryPage("000001", 2, 20, "", ""));
  EXPECT_EQ(service.HostileAnswerCount(), 0u);
  EXPECT_EQ(service.data().Find("000001")->days.size(),
            static_cast<std::size_t>(HostileService::kFundDays));

  // The Http09 answer has no status line, and RawExchange reports that as status 0.
  EXPECT_EQ(RawExchange(port, TableTarget(1)).status, 0);  // the aimed one
  EXPECT_EQ(service.HostileAnswerCount(), 1u);
  const std::vector<std::string> targets = service.RequestTargets();
  // All three requests are logged in arrival order, aimed or not, with the headers they carried.
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0], "/js/fundcode_search.js");
  EXPECT_EQ(targets[2], TableTarget(1));
  EXPECT_EQ(service.Requests()[1].Header("Referer"), kFundPage[0].second);
}

TEST(HostileService, FirstPageAndTimesLimitWhichAnswersMisbehave) {
  HostileOptions options;
  options.firstPage = 2;
  options.lastPage = 3;
  HostileService pages(HostileCase::kHttp09, options);
  const std::uint16_t port = PortOf(pages.BaseUrl());
  // Pages 2 and 3 are in the window, 1 and 4 are not. Either way the bytes are the normal table
  // page, with or without a head.
  for (int page : {1, 2, 3, 4}) {
    const RawResponse answer = RawExchange(port, TableTarget(page));
    EXPECT_EQ(answer.status, page == 2 || page == 3 ? 0 : 200) << "page " << page;
    EXPECT_EQ(answer.status == 0 ? answer.bytes : answer.body, NormalTable(pages, page));
  }

  // With times 1 the first aimed request spends the budget, and the same request then gets a
  // normal 200.
  options.times = 1;
  HostileService once(HostileCase::kHttp09, options);
  EXPECT_EQ(RawExchange(PortOf(once.BaseUrl()), TableTarget(3)).status, 0);
  EXPECT_EQ(RawExchange(PortOf(once.BaseUrl()), TableTarget(3)).status, 200);  // spent
  EXPECT_EQ(once.HostileAnswerCount(), 1u);
}

TEST(HostileService, TrickleSendsTheHeadAtOnceAndTheBodyByteByByte) {
  HostileOptions options;
  options.trickleIntervalMilliseconds = 100;
  HostileService service(HostileCase::kTrickle, options);
  RawExchangeOptions read;
  const std::string body = NormalTable(service, 1);
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  // Reading stops after the head and six body bytes. Each byte follows a 100 ms pause, so the end
  // comes at 600 ms or later while the head arrives before the first pause.
  read.stopAfterBytes = head.size() + 6;
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), TableTarget(1), {}, read);
  EXPECT_EQ(answer.end, RawResponse::End::kEnough);
  EXPECT_EQ(answer.bytes, head + body.substr(0, 6));
  EXPECT_LT(answer.untilHead, milliseconds(100));
  EXPECT_GE(answer.untilEnd, milliseconds(6 * 100));
}

TEST(HostileService, StallSendsTheHeadAndThenNothing) {
  HostileOptions options;
  options.stallMilliseconds = 300;
  HostileService service(HostileCase::kStallAfterHeaders, options);
  // A 300 ms stall: the head promises the page's length, no body comes, and the server closes
  // after the pause.
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), TableTarget(1));
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.head.find("Content-Length: " + std::to_string(NormalTable(service, 1).size())),
            std::string::npos);
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(answer.end, RawResponse::End::kClosed);
  EXPECT_GE(answer.untilEnd, milliseconds(300));
}

TEST(HostileService, DestroyingTheServiceEndsAStallAtOnce) {
  HostileOptions options;  // a stall of an hour
  auto service = std::make_unique<HostileService>(HostileCase::kStallAfterHeaders, options);
  RawExchangeOptions read;
  // Twenty bytes show the status line while the stall is still running.
  read.stopAfterBytes = 20;
  EXPECT_EQ(RawExchange(PortOf(service->BaseUrl()), TableTarget(1), {}, read).status, 200);
  const auto start = std::chrono::steady_clock::now();
  // The destructor raises the wake, which ends the pause, so destruction returns well within 2
  // seconds.
  service.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2'000));
}

TEST(HostileService, ResetCutsTheBodyWithATcpReset) {
  HostileService service(HostileCase::kResetMidBody);
  const std::string body = NormalTable(service, 1);
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), TableTarget(1));
  // The reset can drop part of what was sent, so only a prefix of the first half is required.
  EXPECT_EQ(answer.end, RawResponse::End::kReset);
  EXPECT_EQ(answer.status, 200);
  EXPECT_LE(answer.body.size(), body.size() / 2);
  EXPECT_EQ(answer.body, body.substr(0, answer.body.size()));
}

TEST(HostileService, RedirectLoopGoesBackAndForthForEver) {
  HostileService service(HostileCase::kRedirectLoop);
  const std::uint16_t port = PortOf(service.BaseUrl());
  std::string target = TableTarget(1);
  for (int hop = 0; hop < 6; ++hop) {
    const RawResponse answer = RawExchange(port, target);
    ASSERT_EQ(answer.status, 302);
    const std::size_t at = answer.head.find("\r\nLocation: ");
    ASSERT_NE(at, std::string::npos);
    // 12 is the length of "\r\nLocation: ".
    const std::size_t from = at + 12;
    const std::string location = answer.head.substr(from, answer.head.find("\r\n", from) - from);
    // The target has a query, so the marker is "&loop=1": even hops add it and odd hops take it
    // off.
    const std::string expected = hop % 2 == 0 ? TableTarget(1) + "&loop=1" : TableTarget(1);
    EXPECT_EQ(location, service.BaseUrl() + expected) << "hop " << hop;
    target = location.substr(service.BaseUrl().size());
  }
  // Every hop is aimed and counted, since times has no limit.
  EXPECT_EQ(service.HostileAnswerCount(), 6u);
}

TEST(HostileService, HugeBodyIsMadeAsItIsSent) {
  HostileService service(HostileCase::kHugeBody);  // 200 MB
  const std::string page = NormalTable(service, 1);
  RawExchangeOptions read;
  // Only the first MiB of body is kept, which is enough to see the page repeat.
  read.keepBytes = 1 << 20;
  const std::optional<std::uint64_t> peakBefore = PeakResidentBytes();
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), TableTarget(1), {}, read);
  const std::optional<std::uint64_t> peakAfter = PeakResidentBytes();
  EXPECT_EQ(answer.status, 200);
  // 209715200 is 200 << 20, the default hugeBodyBytes.
  EXPECT_NE(answer.head.find("\r\nContent-Length: 209715200\r\n"), std::string::npos);
  EXPECT_EQ(answer.total, answer.head.size() + 2 + (200ull << 20));
  EXPECT_EQ(answer.end, RawResponse::End::kClosed);
  // The page over and over.
  ASSERT_GT(answer.body.size(), 2 * page.size());
  EXPECT_EQ(answer.body.substr(0, page.size()), page);
  EXPECT_EQ(answer.body.substr(page.size(), page.size()), page);
  // Neither side held the body: the peak grew by far less than its size.
  ASSERT_TRUE(peakBefore && peakAfter);
  // Both ends run in this process, so one peak covers them; 32 MiB is far below the 200 MiB that
  // passed.
  EXPECT_LT(*peakAfter - *peakBefore, 32ull << 20);
}

TEST(HostileService, HugeHeaderLineComesBeforeTheWholeAnswer) {
  HostileService service(HostileCase::kHugeHeaderLine);
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), TableTarget(2));
  EXPECT_EQ(answer.status, 200);
  // The padding line sits right after the status line, ahead of the normal headers.
  EXPECT_EQ(answer.head.find("HTTP/1.1 200 OK\r\nX-Padding: " + std::string(1 << 20, 'a') + "\r\n"),
            0u);
  EXPECT_EQ(answer.body, NormalTable(service, 2));
}

// The text each pages case announces, for the table and for the history.
struct PagesCase {
  HostileCase hostileCase;
  std::string pages;       // the table page's count
  std::string totalCount;  // the history's TotalCount
};

class HostilePages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(HostilePages, EveryPageBringsTheFundsRowsUnderAnImpossibleCount) {
  const PagesCase c = GetParam();
  HostileService tables(c.hostileCase);
  const std::uint16_t port = PortOf(tables.BaseUrl());
  // Pages past the three real ones wrap by (page - 1) % 3 + 1: 4 reads page 1, 2000 reads page 2,
  // 2147483647 reads page 1.
  for (int page : {1, 2, 3, 4, 2'000, 2'147'483'647}) {
    const std::string body = RawExchange(port, TableTarget(page)).body;
    const std::string same = NormalTable(tables, (page - 1) % 3 + 1);
    // The normal page ends with its true count 3 and its own page number. The hostile one keeps
    // the rows but swaps in the announced count and the requested page.
    const std::string tail = ",pages:3,curpage:" + std::to_string((page - 1) % 3 + 1) + "};";
    ASSERT_EQ(same.substr(same.size() - tail.size()), tail);
    EXPECT_EQ(body, same.substr(0, same.size() - tail.size()) + ",pages:" + c.pages +
                        ",curpage:" + std::to_string(page) + "};")
        << "page " << page;
  }

  HostileOptions options;
  options.target = HostileTarget::kHistoryPages;
  HostileService history(c.hostileCase, options);
  const std::uint16_t historyPort = PortOf(history.BaseUrl());
  // History pages 1, 4 and 9999 read real pages 1, 1 and 3.
  for (int page : {1, 4, 9'999}) {
    const std::string body = RawExchange(historyPort, HistoryTarget(page), kFundPage).body;
    std::string same = history.data().HistoryPage("000001", (page - 1) % 3 + 1, 20, "", "");
    // 16 is the length of "\"TotalCount\":60,", with 60 being kFundDays.
    same.replace(same.find("\"TotalCount\":60,"), 16, "\"TotalCount\":" + c.totalCount + ",");
    // Everything from the last PageIndex on is replaced, just as the service rewrites it up to the
    // closing brace.
    same.replace(same.rfind("\"PageIndex\":"), std::string::npos,
                 "\"PageIndex\":" + std::to_string(page) + "}");
    EXPECT_EQ(body, same) << "page " << page;
  }
  // A request the history refuses is not aimed at.
  EXPECT_NE(RawExchange(historyPort, HistoryTarget(1)).body.find("\"ErrCode\":-999"),
            std::string::npos);
  // Only the three history requests to this second service count; the refused one does not.
  EXPECT_EQ(history.HostileAnswerCount(), 3u);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Counts, HostilePages,
    ::testing::Values(PagesCase{HostileCase::kPagesInt32Max, "2147483647", "2147483647"},
                      PagesCase{HostileCase::kPagesNegative, "-5", "-5"},
                      PagesCase{HostileCase::kPagesTwentyDigits, "99999999999999999999",
                                "99999999999999999999"}),
    [](const auto& info) { return std::string(HostileCaseName(info.param.hostileCase)); });

TEST(HostileService, EmptyPagesWithoutEndHaveRowsOnPageOneOnly) {
  HostileService service(HostileCase::kEmptyPagesWithoutEnd);
  const std::uint16_t port = PortOf(service.BaseUrl());
  const std::string first = RawExchange(port, TableTarget(1)).body;
  const std::string normal = NormalTable(service, 1);
  // Page 1 keeps its real rows under the announced 99999 pages.
  EXPECT_EQ(first, normal.substr(0, normal.find(",pages:")) + ",pages:99999,curpage:1};");
  // Every other page reads page 100000 of the fund, which has no rows, so the table body is empty.
  for (int page : {2, 3, 4, 777}) {
    const std::string body = RawExchange(port, TableTarget(page)).body;
    EXPECT_NE(body.find("<tbody></tbody>"), std::string::npos) << body;
    EXPECT_NE(body.find(",pages:99999,curpage:" + std::to_string(page) + "};"), std::string::npos);
  }
  HostileOptions options;
  options.target = HostileTarget::kHistoryPages;
  HostileService history(HostileCase::kEmptyPagesWithoutEnd, options);
  // History page 5 likewise: an empty list under TotalCount 1999980, with the page that was asked
  // for.
  const std::string later =
      RawExchange(PortOf(history.BaseUrl()), HistoryTarget(5), kFundPage).body;
  EXPECT_NE(later.find("\"LSJZList\":[]"), std::string::npos);
  EXPECT_NE(later.find("\"TotalCount\":1999980,"), std::string::npos);
  EXPECT_NE(later.find("\"PageIndex\":5}"), std::string::npos);
}

TEST(HostileService, BinaryGarbageIsTheSameRandomBytesEveryTime) {
  HostileService service(HostileCase::kBinaryGarbage);
  const std::uint16_t port = PortOf(service.BaseUrl());
  const RawResponse first = RawExchange(port, TableTarget(1));
  EXPECT_EQ(first.status, 200);
  // The default garbageBytes of 64 KiB. The first byte is forced to NUL, and all 256 byte values
  // show up.
  ASSERT_EQ(first.body.size(), 64u << 10);
  EXPECT_EQ(first.body[0], '\0');
  std::vector<bool> seen(256);
  for (char c : first.body) seen[static_cast<unsigned char>(c)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  // The fixed seed gives another page the very same bytes.
  EXPECT_EQ(RawExchange(port, TableTarget(2)).body, first.body);
}

TEST(HostileService, Http09SendsTheBodyAloneAndCloses) {
  HostileOptions options;
  // Aimed at the fund list, whose script starts with "var r = [[".
  options.target = HostileTarget::kFundList;
  HostileService service(HostileCase::kHttp09, options);
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), "/js/fundcode_search.js");
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.end, RawResponse::End::kClosed);
  // The answer is the script alone, with no HTTP text anywhere, ended by the close.
  EXPECT_EQ(answer.bytes.rfind("var r = [[\"000001\",", 0), 0u);
  EXPECT_EQ(answer.bytes.find("HTTP/"), std::string::npos);
}

TEST(HostileService, NotHttpStatusLineAnswersWithAnotherProtocolsGreeting) {
  HostileOptions options;
  options.target = HostileTarget::kFundList;
  HostileService service(HostileCase::kNotHttpStatusLine, options);
  const RawResponse answer = RawExchange(PortOf(service.BaseUrl()), "/js/fundcode_search.js");
  // The greeting replaces the status line; the usual headers and the body after the blank line
  // follow.
  EXPECT_EQ(answer.bytes.rfind("SSH-2.0-OpenSSH_9.2\r\n", 0), 0u);
  EXPECT_EQ(answer.bytes.find("HTTP/"), std::string::npos);
  EXPECT_NE(answer.bytes.find("\r\n\r\nvar r = [[\"000001\","), std::string::npos);
}

TEST(HostileService, EveryCaseHasItsOwnName) {
  std::vector<std::string> names;
  for (HostileCase c : AllHostileCases()) names.push_back(HostileCaseName(c));
  // Thirteen cases, and sorting then unique removes none, so no two share a name.
  EXPECT_EQ(names.size(), 13u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace dalvex::testing_support
