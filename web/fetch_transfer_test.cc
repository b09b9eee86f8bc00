// FetchPage over scripted calls: the order and the arguments of the calls,
// the error texts and what each failure leaves behind, the body and header
// reading, and the cookie handling.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/automation/apartment.h"
#include "platform/winhttp/winhttp_api.h"
#include "testing/scripted_winhttp.h"
#include "text/pump_events.h"
#include "text/utf8_literal.h"
#include "web/fetch_page.h"
#include "web/fetch_transfer.h"

namespace dalvex {

namespace {

namespace wh = platform::winhttp;
using testing_support::ScriptedWinHttp;
using Args = std::vector<std::string>;

// Turns Text or Bytes into a std::string so that expectations compare byte for byte, with embedded
// NUL bytes kept because the length is passed explicitly.
std::string S(const Text& text) { return std::string(text.data(), text.size()); }
std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
// Builds Bytes from a string; tests use it to plant marker values in byte outputs such as
// responseBytes.
Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Renders a number as decimal text, the form in which the scripted service records arguments, so
// whole argument lists compare as strings.
std::string N(std::uint64_t value) { return std::to_string(value); }

// The header block sent when the caller adds nothing. Extra headers are placed before it, and a
// present but empty cookie text adds no Cookie line to it.
const std::string kDefaultBlock =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
    "Accept: text/html, application/xhtml+xml, */*\r\n"
    "Accept-Encoding: gbk, GB2312\r\n"
    "Accept-Language: zh-cn\r\n"
    "Cache-Control: no-cache\r\n";
// ADD and REPLACE together, the flags TransferPage passes to WinHttpAddRequestHeaders, as decimal
// text.
const std::string kAddFlags = N(wh::WINHTTP_ADDREQ_FLAG_ADD | wh::WINHTTP_ADDREQ_FLAG_REPLACE);

// Counts pumped window events, and checks that the fetch's own COM
// initialisation is held whenever the window gets control.
class FetchFixture : public ::testing::Test {
 protected:
  // Records both COM counters so TearDown can demand they come back unchanged. It then installs a
  // pump that counts its calls, logs the apartment depth above that baseline, and runs onPump_ so
  // a test can act from inside the window's turn.
  void SetUp() override {
    comBefore_ = platform::com::ApartmentInitCount();
    unbalancedBefore_ = platform::com::UnbalancedUninitializeCount();
    previous_ = InstallEventPump([this] {
      ++pumps_;
      comDuringPumps_.push_back(platform::com::ApartmentInitCount() - comBefore_);
      if (onPump_) onPump_();
    });
  }
  // The earlier pump goes back first. The two checks then require every fetch, nested ones
  // included, to have balanced its COM initialise and uninitialise calls.
  void TearDown() override {
    InstallEventPump(previous_);
    EXPECT_EQ(platform::com::ApartmentInitCount(), comBefore_) << "COM left initialised";
    EXPECT_EQ(platform::com::UnbalancedUninitializeCount(), unbalancedBefore_);
  }

  // The default URL has both a path and a query, so OpenRequest is asked for "/list?page=1" on
  // port 80 unless a test passes another URL.
  Text Fetch(const std::string& url = "http://example.com/list?page=1") {
    return FetchPageVia(api_, Text(url), options_);
  }

  // Sets every output to a value no path would write.
  void MarkOutputs() {
    options_.newCookies = "old-new-cookies";
    options_.responseHeaders = "old-headers";
    options_.location = "old-location";
    options_.status = "old-status";
    options_.responseBytes = B("old-bytes");
  }

  // The scripted service the fixture's fetches run on. The tests use it to script headers and body
  // chunks, fail the nth call of a function, and read back the call log and the count of handles
  // still open.
  ScriptedWinHttp api_;
  FetchOptions options_;
  // Counts pumps over the whole test, across every fetch and nested fetch. Tests therefore compare
  // differences or only ask whether it is above zero.
  int pumps_ = 0;
  // One entry per pump: how many COM initialisations were held above the level recorded in SetUp.
  std::vector<int> comDuringPumps_;
  // Optional hook, run inside each pump after the counting. Tests use it to change the options
  // mid-fetch or to start a nested fetch.
  std::function<void()> onPump_;

 private:
  // The pump that was installed before SetUp; TearDown puts it back so later tests see the same
  // pump.
  std::function<void()> previous_;
  int comBefore_ = 0;
  int unbalancedBefore_ = 0;
};

// With no options set, each setup call is made once in a fixed order. Two chunks give two reads,
// and the third availability query reports nothing, which ends the body loop. The headers are then
// queried twice, once for the size and once for the text. The handles close request first, session
// last.
TEST_F(FetchFixture, DefaultGetMakesTheCallsInOrderWithTheirArguments) {
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
  api_.SetBodyChunks({"ab", "cd"});
  EXPECT_EQ(S(Fetch("http://example.com:8080/list?page=1")), "abcd");

  const std::vector<std::string> order = {"WinHttpCheckPlatform",
                                          "WinHttpCrackUrl",
                                          "WinHttpOpen",
                                          "WinHttpConnect",
                                          "WinHttpOpenRequest",
                                          "WinHttpSetTimeouts",
                                          "WinHttpSetOption",
                                          "WinHttpAddRequestHeaders",
                                          "WinHttpSendRequest",
                                          "WinHttpReceiveResponse",
                                          "WinHttpQueryDataAvailable",
                                          "WinHttpReadData",
                                          "WinHttpQueryDataAvailable",
                                          "WinHttpReadData",
                                          "WinHttpQueryDataAvailable",
                                          "WinHttpQueryHeaders",
                                          "WinHttpQueryHeaders",
                                          "WinHttpCloseHandle",
                                          "WinHttpCloseHandle",
                                          "WinHttpCloseHandle"};
  EXPECT_EQ(api_.CallNames(), order);

  // No proxy is given, so the access type is 1 and the proxy name is empty. The scripted service
  // shows null pointers as <null>.
  EXPECT_EQ(api_.Find("WinHttpOpen")->arguments, (Args{"<null>", "1", "", "<null>", "0"}));
  // The host and the port are taken apart from the URL: 8080 here, and the host carries no port.
  EXPECT_EQ(api_.Find("WinHttpConnect")->arguments, (Args{"session", "example.com", "8080", "0"}));
  EXPECT_EQ(api_.Find("WinHttpOpenRequest")->arguments,
            (Args{"connection", "GET", "/list?page=1", "<null>", "<null>", "<null>", "0"}));
  // The default timeout gives 30000 ms to each of the four phases.
  EXPECT_EQ(api_.Find("WinHttpSetTimeouts")->arguments,
            (Args{"request", "30000", "30000", "30000", "30000"}));
  // Without caller cookies this is option 63 with value 1, passed with a DWORD size of 4 bytes.
  EXPECT_EQ(api_.Find("WinHttpSetOption")->arguments, (Args{"request", "63", "1", "4"}));
  // The length is in code units without the terminator.
  EXPECT_EQ(api_.Find("WinHttpAddRequestHeaders")->arguments,
            (Args{"request", kDefaultBlock, N(kDefaultBlock.size()), kAddFlags}));
  // A GET has no body: a null pointer, and 0 for both the optional length and the total length.
  EXPECT_EQ(api_.Find("WinHttpSendRequest")->arguments,
            (Args{"request", "<null>", "0", "<null>", "0", "0", "0"}));
  EXPECT_EQ(api_.Find("WinHttpReceiveResponse")->arguments, (Args{"request", "<null>"}));
  // The second header query's length is in bytes of UTF-16 text with its terminator. This header
  // is 38 characters, so the length is (38 + 1) * 2 = 78.
  const std::string headerBytes =
      N((std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n").size() + 1) * 2);
  // The first query passes a null buffer and a zero length to learn the size. 22 is the query for
  // raw headers separated by CRLF.
  EXPECT_EQ(api_.Find("WinHttpQueryHeaders", 1)->arguments,
            (Args{"request", "22", "<null>", "<null>", "0", "0"}));
  // The second query passes a real buffer (<set>) with the size the first query reported.
  EXPECT_EQ(api_.Find("WinHttpQueryHeaders", 2)->arguments,
            (Args{"request", "22", "<null>", "<set>", headerBytes, "0"}));
  EXPECT_EQ(api_.Find("WinHttpCloseHandle", 1)->arguments, Args{"request"});
  EXPECT_EQ(api_.Find("WinHttpCloseHandle", 2)->arguments, Args{"connection"});
  EXPECT_EQ(api_.Find("WinHttpCloseHandle", 3)->arguments, Args{"session"});
  // Every handle the fetch opened was closed.
  EXPECT_EQ(api_.OpenHandles(), 0);

  // status is the status line without its version. responseHeaders keeps the raw text exactly as
  // received.
  EXPECT_EQ(S(options_.status), "200 OK");
  EXPECT_EQ(S(options_.responseHeaders), "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
  EXPECT_EQ(S(options_.responseBytes), "abcd");
  // There is no Set-Cookie line, so newCookies is empty, and cookies stay absent as the caller
  // left them.
  EXPECT_EQ(S(options_.newCookies), "");
  EXPECT_FALSE(options_.cookies.has_value());
}

// timeoutSeconds is multiplied by 1000, and zero or negative values fall back to 30 seconds. For
// example, 5 gives 5000 and -1 gives 30000.
TEST_F(FetchFixture, TimeoutsScaleToMillisecondsForEveryPhase) {
  struct Case {
    int seconds;
    const char* milliseconds;
  };
  for (const Case& c : {Case{5, "5000"}, Case{0, "30000"}, Case{-1, "30000"}, Case{1, "1000"}}) {
    ScriptedWinHttp api;
    FetchOptions options;
    options.timeoutSeconds = c.seconds;
    // Only the SetTimeouts arguments matter here; what the rest of the fetch returns is not
    // checked.
    FetchPageVia(api, "http://h/", options);
    EXPECT_EQ(api.Find("WinHttpSetTimeouts")->arguments,
              (Args{"request", c.milliseconds, c.milliseconds, c.milliseconds, c.milliseconds}))
        << c.seconds;
  }
}

// A credential pair is set only when both of its halves are non-empty. Target 0 is the server and
// target 1 the proxy, each with scheme 1. A half-filled pair is skipped without an error.
TEST_F(FetchFixture, CredentialsAreSetOnlyWhenBothHalvesAreGiven) {
  struct Case {
    const char* user;
    const char* password;
    const char* proxyUser;
    const char* proxyPassword;
    std::vector<Args> expected;
  };
  const std::vector<Case> cases = {
      {"", "", "", "", {}},
      {"u", "", "", "pp", {}},
      {"", "p", "pu", "", {}},
      {"u", "p", "", "", {{"request", "0", "1", "u", "p", "<null>"}}},
      // Proxy credentials go in even without a proxy.
      {"", "", "pu", "pp", {{"request", "1", "1", "pu", "pp", "<null>"}}},
      {"u",
       "p",
       "pu",
       "pp",
       {{"request", "0", "1", "u", "p", "<null>"}, {"request", "1", "1", "pu", "pp", "<null>"}}},
  };
  for (const Case& c : cases) {
    ScriptedWinHttp api;
    FetchOptions options;
    options.userName = c.user;
    options.password = c.password;
    options.proxyUserName = c.proxyUser;
    options.proxyPassword = c.proxyPassword;
    FetchPageVia(api, "http://h/", options);
    const std::vector<Args> calls = api.ArgumentsOf("WinHttpSetCredentials");
    EXPECT_EQ(calls, c.expected) << c.user << "/" << c.password << " " << c.proxyUser << "/"
                                 << c.proxyPassword;
    // Credentials come after the time-outs and before the cookie option.
    if (!c.expected.empty()) {
      // Index 5 is SetTimeouts, after CheckPlatform, CrackUrl, Open, Connect and OpenRequest. The
      // credential calls therefore start at index 6, and the option call follows them directly, at
      // index 8 when both pairs are set.
      const auto names = api.CallNames();
      EXPECT_EQ(names[5], "WinHttpSetTimeouts");
      EXPECT_EQ(names[6], "WinHttpSetCredentials");
      EXPECT_EQ(names[6 + c.expected.size()], "WinHttpSetOption");
    }
  }
}

// The cookie option is set on every fetch: 63 when cookies are absent, 79 when present. A second
// call, 63 with value 2, appears only when noRedirects is set.
TEST_F(FetchFixture, CookieAndRedirectOptions) {
  struct Case {
    bool cookiesPresent;
    bool noRedirects;
    std::vector<Args> expected;
  };
  const std::vector<Case> cases = {
      {false, false, {{"request", "63", "1", "4"}}},
      {true, false, {{"request", "79", "1", "4"}}},
      {false, true, {{"request", "63", "1", "4"}, {"request", "63", "2", "4"}}},
      {true, true, {{"request", "79", "1", "4"}, {"request", "63", "2", "4"}}},
  };
  for (const Case& c : cases) {
    ScriptedWinHttp api;
    FetchOptions options;
    if (c.cookiesPresent) options.cookies = Text();  // present even though empty
    options.noRedirects = c.noRedirects;
    FetchPageVia(api, "http://h/", options);
    const std::vector<Args> calls = api.ArgumentsOf("WinHttpSetOption");
    EXPECT_EQ(calls, c.expected) << c.cookiesPresent << c.noRedirects;
    // Empty cookies add no Cookie line.
    EXPECT_EQ(api.Find("WinHttpAddRequestHeaders")->arguments[1], kDefaultBlock);
  }
}

// A proxy is passed with access type 3 for both schemes. It goes as given for https, and prefixed
// with "http=" for http. https also takes port 443 and the secure request flag.
TEST_F(FetchFixture, SecureUrlsAskForASecureRequestAndUseTheProxyForEveryScheme) {
  options_.proxy = "proxy.local:3128";
  Fetch("https://example.com/x");
  EXPECT_EQ(api_.Find("WinHttpOpen")->arguments,
            (Args{"<null>", "3", "proxy.local:3128", "<null>", "0"}));
  EXPECT_EQ(api_.Find("WinHttpConnect")->arguments, (Args{"session", "example.com", "443", "0"}));
  EXPECT_EQ(api_.Find("WinHttpOpenRequest")->arguments.back(), N(wh::WINHTTP_FLAG_SECURE));

  ScriptedWinHttp plain;
  FetchPageVia(plain, "http://example.com/x", options_);
  EXPECT_EQ(plain.Find("WinHttpOpen")->arguments,
            (Args{"<null>", "3", "http=proxy.local:3128", "<null>", "0"}));
  EXPECT_EQ(plain.Find("WinHttpOpenRequest")->arguments.back(), "0");
}

// method 1 is POST. The body goes out as its bytes, with its byte length in both the optional and
// the total length argument. A form-urlencoded Content-Type line is added to the headers.
TEST_F(FetchFixture, PostSendsTheBodyBytesWithTheirLengthTwice) {
  options_.method = 1;
  options_.body = Utf8Literal("a=1&名=值");
  Fetch();
  const std::string body = S(options_.body);
  EXPECT_EQ(api_.Find("WinHttpOpenRequest")->arguments[1], "POST");
  EXPECT_EQ(api_.Find("WinHttpSendRequest")->arguments,
            (Args{"request", "<null>", "0", body, N(body.size()), N(body.size()), "0"}));
  EXPECT_NE(api_.Find("WinHttpAddRequestHeaders")
                ->arguments[1]
                .find("Content-Type: application/x-www-form-urlencoded\r\n"),
            std::string::npos);
}

// The caller's header line gets a CRLF and is placed before the default block. The length argument
// counts UTF-16 units, so each CJK character adds 1 however many bytes it takes in the string.
TEST_F(FetchFixture, HeaderLengthCountsCodeUnitsNotBytes) {
  options_.extraHeaders = Utf8Literal("X-Name: 基金");
  Fetch();
  const Args& args = api_.Find("WinHttpAddRequestHeaders")->arguments;
  const std::string expected = "X-Name: 基金\r\n" + kDefaultBlock;
  EXPECT_EQ(args[1], expected);
  EXPECT_EQ(args[2], N(kDefaultBlock.size() + 12));  // "X-Name: " + 2 characters + CRLF
}

// Each failing call, the text it leaves, and the handles opened before it.
struct FailureCase {
  // The name of the call the scripted service is told to fail.
  const char* function;
  // Which call of that name fails, counting from 1. SetCredentials and SetOption can each be
  // called twice in one fetch.
  int occurrence;
  // The three-digit number the status text must begin with.
  int code;
  const char* text;
  std::vector<std::string> closed;  // handles closed, in order
  bool pumps;                       // whether window events are pumped on the way out
};

// Names each case in gtest output by function and occurrence, not by its full contents.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.function << " #" << c.occurrence; }

class FailureTable : public FetchFixture, public ::testing::WithParamInterface<FailureCase> {};

// Every option is set so that every call runs, and each case fails exactly one of them. The fetch
// must then return empty and write only the status. The marked outputs and the held cookies must
// stay as they were, and only close calls may follow the failure.
TEST_P(FailureTable, LeavesOnlyTheErrorTextAndClosesWhatWasOpened) {
  const FailureCase& c = GetParam();
  api_.FailCall(c.function, c.occurrence);
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nLocation: /x\r\n\r\n");
  api_.SetBodyChunks({"body"});
  options_.userName = "u";
  options_.password = "p";
  options_.proxyUserName = "pu";
  options_.proxyPassword = "pp";
  options_.noRedirects = true;
  options_.cookies = Text("held=1");
  MarkOutputs();

  EXPECT_EQ(S(Fetch()), "");
  EXPECT_EQ(options_.status, Utf8Literal(c.text));
  // The first four characters are the three-digit code and a space, e.g. "707 ".
  EXPECT_EQ(S(options_.status).substr(0, 4), std::to_string(c.code) + " ");
  EXPECT_EQ(S(options_.newCookies), "old-new-cookies");
  EXPECT_EQ(S(options_.responseHeaders), "old-headers");
  EXPECT_EQ(S(options_.location), "old-location");
  EXPECT_EQ(S(options_.responseBytes), "old-bytes");
  EXPECT_EQ(S(*options_.cookies), "held=1");

  // Nothing but closing follows the failed call.
  const std::vector<std::string> names = api_.CallNames();
  const testing_support::WinHttpCall* failed = api_.Find(c.function, c.occurrence);
  ASSERT_NE(failed, nullptr);
  // Position of the failed call in the log, found by pointer difference, since Find returns a
  // pointer into Calls().
  const auto failedAt = static_cast<std::size_t>(failed - api_.Calls().data());
  std::vector<std::string> closed;
  for (std::size_t i = failedAt + 1; i < names.size(); ++i) {
    ASSERT_EQ(names[i], "WinHttpCloseHandle");
    closed.push_back(api_.Calls()[i].arguments[0]);
  }
  EXPECT_EQ(closed, c.closed);
  EXPECT_EQ(api_.OpenHandles(), 0);
  EXPECT_EQ(pumps_ > 0, c.pumps);
}

// All three handles, in the order they are closed.
const std::vector<std::string> kAll = {"request", "connection", "session"};

// CrackUrl and Open fail before any handle exists, so nothing is closed. Platform, credential and
// option failures take the quiet path and close without pumping. All other failures pump on the
// way out. Both credential calls give the same 707 text.
INSTANTIATE_TEST_SUITE_P(
    Codes, FailureTable,
    ::testing::Values(
        FailureCase{"WinHttpCheckPlatform", 1, 700, "700 当前系统不支持WinHttp服务!", {}, false},
        FailureCase{"WinHttpCrackUrl", 1, 701, "701 解析URL地址失败!", {}, true},
        FailureCase{"WinHttpOpen", 1, 702, "702 创建WinHttp会话失败!", {}, true},
        FailureCase{"WinHttpConnect", 1, 703, "703 创建WinHttp连接失败!", {"session"}, true},
        FailureCase{"WinHttpOpenRequest",
                    1,
                    704,
                    "704 创建WinHttp请求失败!",
                    {"connection", "session"},
                    true},
        FailureCase{"WinHttpSetTimeouts", 1, 705, "705 设置超时时间失败!", kAll, true},
        FailureCase{"WinHttpSetCredentials", 1, 707, "707 设置代理凭证失败!", kAll, false},
        FailureCase{"WinHttpSetCredentials", 2, 707, "707 设置代理凭证失败!", kAll, false},
        FailureCase{"WinHttpSetOption", 1, 708, "708 禁止自动设置Cookies失败!", kAll, false},
        FailureCase{"WinHttpSetOption", 2, 709, "709 重定向设置失败!", kAll, false},
        FailureCase{"WinHttpAddRequestHeaders", 1, 710, "710 设置协议头失败!", kAll, true},
        FailureCase{"WinHttpSendRequest", 1, 711, "711 发送请求失败!", kAll, true},
        FailureCase{"WinHttpReceiveResponse", 1, 712, "712 服务器未响应!", kAll, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      // Test names join the code and the occurrence, e.g. 707_1 and 707_2 for the two credential
      // calls.
      return std::to_string(info.param.code) + "_" + std::to_string(info.param.occurrence);
    });

// The third read fails after two good chunks. The bytes before it are returned and kept, and the
// status stays the 713 text with code 713 despite the 200 line. Cookies are still read from the
// headers.
TEST_F(FetchFixture, AFailedReadKeepsTheBytesBeforeItAndItsErrorTextOverTheStatusLine) {
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\n\r\n");
  api_.SetBodyChunks({"ab", "cd", "ef"});
  api_.FailReadAfterChunks(2);
  EXPECT_EQ(S(Fetch()), "abcd");
  // A cut page must not look whole: the "200 OK" that came before the cut
  // does not replace the read error.
  EXPECT_EQ(options_.status, Utf8Literal("713 读取数据失败!"));
  EXPECT_EQ(options_.statusCode, 713);
  EXPECT_EQ(S(options_.responseBytes), "abcd");
  EXPECT_EQ(S(options_.newCookies), "a=1");
  // Two reads that succeed and the third that fails; the third chunk is never delivered.
  EXPECT_EQ(api_.CountOf("WinHttpReadData"), 3);
  EXPECT_EQ(api_.OpenHandles(), 0);
}

// A read fails, then the header text query fails. The status already holds 713, set before the
// headers were read. The other outputs keep their marks because the fetch returns before writing
// them, and the way out still pumps.
TEST_F(FetchFixture, AFailedReadFollowedByUnreadableHeadersLeavesTheReadErrorText) {
  api_.SetBodyChunks({"ab", "cd"});
  api_.FailReadAfterChunks(1);
  api_.FailCall("WinHttpQueryHeaders", 2);
  MarkOutputs();
  EXPECT_EQ(S(Fetch()), "");
  EXPECT_EQ(options_.status, Utf8Literal("713 读取数据失败!"));
  EXPECT_EQ(S(options_.responseBytes), "old-bytes");
  EXPECT_EQ(S(options_.responseHeaders), "old-headers");
  EXPECT_EQ(S(options_.newCookies), "old-new-cookies");
  EXPECT_EQ(api_.OpenHandles(), 0);
  EXPECT_GT(pumps_, 0);
}

// Here the header text query fails with no read error. The result is empty, and the status keeps
// its mark because no error text is set on this path.
TEST_F(FetchFixture, UnreadableHeadersGiveAnEmptyPageAndNoErrorText) {
  api_.SetBodyChunks({"body"});
  api_.FailCall("WinHttpQueryHeaders", 2);
  MarkOutputs();
  EXPECT_EQ(S(Fetch()), "");
  EXPECT_EQ(S(options_.status), "old-status");
  EXPECT_EQ(S(options_.responseBytes), "old-bytes");
  EXPECT_EQ(S(options_.location), "old-location");
  EXPECT_EQ(api_.OpenHandles(), 0);
}

// The size probe reports more than kMaxHeaderBytes. The fetch gives up before the second query,
// returns empty, and leaves the status as marked.
TEST_F(FetchFixture, AnAbsurdHeaderSizeIsNotTrusted) {
  api_.SetBodyChunks({"body"});
  api_.SetHeaderProbeSize(0xFFFFFFF0u);
  MarkOutputs();
  EXPECT_EQ(S(Fetch()), "");
  EXPECT_EQ(S(options_.status), "old-status");
  // No second query: a buffer that size is never made.
  EXPECT_EQ(api_.CountOf("WinHttpQueryHeaders"), 1);
  EXPECT_EQ(api_.OpenHandles(), 0);
}

// An availability of 0xFFFFFFFF is never requested in one read; each request is capped at
// kMaxReadChunkBytes.
TEST_F(FetchFixture, AnAbsurdAvailabilityIsReadInBoundedChunks) {
  api_.SetBodyChunks({"abc", "def"});
  api_.SetReportedAvailable(0xFFFFFFFFu);
  EXPECT_EQ(S(Fetch()), "abcdef");
  for (wh::DWORD requested : api_.ReadRequests()) EXPECT_LE(requested, kMaxReadChunkBytes);
}

// A failed availability query counts as the end of the body, not as a read error. Only "ab" is
// kept, and the 200 status stands.
TEST_F(FetchFixture, AFailedAvailabilityQueryEndsTheBodyQuietly) {
  api_.SetBodyChunks({"ab", "cd"});
  api_.FailCall("WinHttpQueryDataAvailable", 2);
  EXPECT_EQ(S(Fetch()), "ab");
  EXPECT_EQ(S(options_.status), "200 OK");
}

TEST_F(FetchFixture, AnEmptyReadEndsTheBody) {
  // The service said data was there, then delivered none: the body is over.
  api_.SetBodyChunks({"ab", "", "cd"});
  // Availability keeps reporting 2, so only the empty read stops the loop before "cd".
  api_.SetReportedAvailable(2);
  EXPECT_EQ(S(Fetch()), "ab");
}

// The body limit: a body of exactly kMaxResponseBodyBytes is read whole; one
// byte more and the fetch fails with the read error and keeps none of it,
// the headers still read. No read asks for more than one byte past it.
TEST_F(FetchFixture, ABodyPastTheLimitFailsTheReadAndIsDropped) {
  // 64 pieces of 1 MiB make exactly kMaxResponseBodyBytes. The static_assert keeps that division
  // exact.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  static_assert(kMaxResponseBodyBytes % kPiece == 0);
  for (const bool over : {false, true})
  for (const ResponseBodyUse use : {ResponseBodyUse::kTextAndBytes, ResponseBodyUse::kTextOnly}) {
    SCOPED_TRACE(over ? "one byte over" : "at the limit");
    SCOPED_TRACE(use == ResponseBodyUse::kTextOnly ? "text only" : "text and bytes");
    ScriptedWinHttp api;
    api.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n");
    std::vector<std::string> chunks(kMaxResponseBodyBytes / kPiece, std::string(kPiece, 'b'));
    // The extra piece pushes the body past the limit. Only its first byte is ever asked for.
    if (over) chunks.push_back("!and more after it");
    api.SetBodyChunks(std::move(chunks));
    FetchOptions options;
    options.bodyUse = use;
    const Text page = FetchPageVia(api, Text("http://example.com/big"), options);
    std::size_t asked = 0;
    // Adds up every byte requested across the reads. The room calculation never lets the total go
    // past one byte beyond the limit.
    for (wh::DWORD requested : api.ReadRequests()) asked += requested;
    EXPECT_LE(asked, kMaxResponseBodyBytes + 1);
    EXPECT_EQ(S(options.newCookies), "a=1");
    EXPECT_EQ(api.OpenHandles(), 0);
    // Over the limit, the fetch gives 713 with the size cause and keeps nothing in either form. At
    // the limit, the whole body is returned, and bytes are kept only in the text-and-bytes case.
    if (over) {
      EXPECT_EQ(options.status, Utf8Literal("713 读取数据失败!"));
      EXPECT_EQ(options.failureCause, Utf8Literal("应答超过 64 MiB"));
      EXPECT_EQ(page.size(), 0u);
      EXPECT_EQ(options.responseBytes.size(), 0u);
    } else {
      EXPECT_EQ(S(options.status), "200 OK");
      EXPECT_TRUE(options.failureCause.empty());
      EXPECT_EQ(page.size(), kMaxResponseBodyBytes);
      EXPECT_EQ(options.responseBytes.size(),
                use == ResponseBodyUse::kTextOnly ? 0u : kMaxResponseBodyBytes);
    }
  }
}

// A caller with a sink gets every byte, in order, as it arrives, NUL bytes
// included, and nothing is kept; the status and headers are read as ever.
TEST_F(FetchFixture, ABodySinkGetsEveryByteAndNothingIsKept) {
  // The middle chunk holds a NUL byte, which shows the sink gets raw bytes with their lengths and
  // one call per chunk.
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n");
  api_.SetBodyChunks({"var a", std::string("\0b", 2), "c;"});
  std::string streamed;
  int calls = 0;
  options_.bodySink = [&](std::string_view bytes) {
    streamed += bytes;
    ++calls;
  };
  // With a sink set, the fetch returns an empty Text, and responseBytes is never written.
  EXPECT_EQ(S(Fetch()), "");
  EXPECT_EQ(streamed, std::string("var a\0bc;", 9));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(options_.responseBytes.empty());
  EXPECT_EQ(S(options_.status), "200 OK");
  EXPECT_EQ(S(options_.newCookies), "a=1");
}

TEST_F(FetchFixture, ABodySinkStopsAtTheCapWithTheCause) {
  // Pieces smaller than the sink's read buffer: the scripted service gives
  // one piece a read and drops what does not fit.
  constexpr std::size_t kPiece = std::size_t{16} << 10;
  // 4096 pieces of 16 KiB fill the cap exactly, and the one-byte piece then crosses it.
  std::vector<std::string> chunks(kMaxResponseBodyBytes / kPiece, std::string(kPiece, 'b'));
  chunks.push_back("!");
  api_.SetBodyChunks(std::move(chunks));
  std::size_t streamed = 0;
  options_.bodySink = [&](std::string_view bytes) { streamed += bytes.size(); };
  Fetch();
  EXPECT_EQ(options_.status, Utf8Literal("713 读取数据失败!"));
  EXPECT_EQ(options_.failureCause, Utf8Literal("应答超过 64 MiB"));
  // The piece that crosses the cap is never handed to the sink, so at most the cap arrives.
  EXPECT_LE(streamed, kMaxResponseBodyBytes);
}

// The numbered text of a failed send or receive stays as it is; the
// system's last error adds the cause only where the number would hide one
// of several faults. A cause from an earlier fetch never carries over.
TEST_F(FetchFixture, AFailedExchangeNamesItsCauseFromTheLastError) {
  // Each case fails one exchange call with a set last error. Errors about the response give a
  // cause on their own. Connection errors give the host name followed by a reason. A last error of
  // 0 gives no cause.
  const struct {
    const char* failing;
    wh::DWORD lastError;
    const char* status;
    const char* cause;
  } cases[] = {
      {"WinHttpReceiveResponse", wh::kErrorRedirectFailed, "712 服务器未响应!", "重定向过多或无法跟随"},
      {"WinHttpReceiveResponse", wh::kErrorHeaderSizeOverflow, "712 服务器未响应!", "应答头过长"},
      {"WinHttpReceiveResponse", wh::kErrorInvalidServerResponse, "712 服务器未响应!",
       "应答不是 HTTP"},
      {"WinHttpReceiveResponse", wh::kErrorTimeout, "712 服务器未响应!", "example.com：超时"},
      {"WinHttpReceiveResponse", wh::kErrorConnectionError, "712 服务器未响应!",
       "example.com：连接被重置"},
      {"WinHttpReceiveResponse", 0, "712 服务器未响应!", ""},
      {"WinHttpSendRequest", wh::kErrorInvalidServerResponse, "711 发送请求失败!",
       "应答不是 HTTP"},
      {"WinHttpSendRequest", wh::kErrorCannotConnect, "711 发送请求失败!",
       "example.com：连接被拒绝"},
      {"WinHttpSendRequest", wh::kErrorNameNotResolved, "711 发送请求失败!",
       "example.com：找不到主机"},
  };
  for (const auto& c : cases) {
    ScriptedWinHttp api;
    api.FailCall(c.failing);
    api.SetLastError(c.lastError);
    FetchOptions options;
    // A stale cause that the fetch must clear at its start, even when the new fetch sets none.
    options.failureCause = Text("from an earlier fetch");
    FetchPageVia(api, Text("http://example.com/"), options);
    EXPECT_EQ(options.status, Utf8Literal(c.status)) << c.failing << " " << c.lastError;
    EXPECT_EQ(options.failureCause, Utf8Literal(c.cause)) << c.failing << " " << c.lastError;
    // Only no server at all, or none in time, counts as the service being
    // silent; a reset means one answered.
    const bool silent = c.lastError == wh::kErrorTimeout || c.lastError == wh::kErrorCannotConnect ||
                        c.lastError == wh::kErrorNameNotResolved;
    EXPECT_EQ(options.noServerAnswered, silent) << c.failing << " " << c.lastError;
    // The number travels beside the text; nobody reads it back out of it.
    EXPECT_EQ(options.statusCode, std::stoi(c.status)) << c.failing << " " << c.lastError;
    EXPECT_EQ(api.OpenHandles(), 0);
  }
}

// The decoded Text stops at the NUL byte, so "ab\0cd" returns "ab", while responseBytes keeps all
// five bytes.
TEST_F(FetchFixture, ABodyWithANulByteIsCutInTheTextButKeptInTheBytes) {
  api_.SetBodyChunks({std::string("ab\0cd", 5)});
  EXPECT_EQ(S(Fetch()), "ab");
  EXPECT_EQ(S(options_.responseBytes), std::string("ab\0cd", 5));
}

// A caller that reads one form of the body gets that form only, the same as
// it would have been beside the other; the calls, the status and the headers
// do not change. Without the Text there is no charset step, and so no pump
// after it.
TEST_F(FetchFixture, TheBodyComesBackInTheFormsAskedFor) {
  struct Case {
    ResponseBodyUse use;
    std::string page;
    std::string bytes;
  };
  const std::string body("ab\0cd", 5);
  // Text-only leaves responseBytes as planted, and bytes-only returns an empty Text. The calls
  // match the first case. Bytes-only pumps one fewer time, because no charset step runs without
  // the Text.
  const Case cases[] = {
      {ResponseBodyUse::kTextAndBytes, "ab", body},
      {ResponseBodyUse::kTextOnly, "ab", "old-bytes"},  // left as it was
      {ResponseBodyUse::kBytesOnly, "", body},
  };
  std::vector<std::string> firstCalls;
  int firstPumps = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.use));
    ScriptedWinHttp api;
    api.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n");
    api.SetBodyChunks({"ab", std::string("\0c", 2), "d"});
    FetchOptions options;
    options.responseBytes = B("old-bytes");
    options.bodyUse = c.use;
    const int pumpsBefore = pumps_;
    EXPECT_EQ(S(FetchPageVia(api, Text("http://example.com/p"), options)), c.page);
    EXPECT_EQ(S(options.responseBytes), c.bytes);
    EXPECT_EQ(S(options.status), "200 OK");
    EXPECT_EQ(S(options.newCookies), "a=1");
    EXPECT_EQ(api.OpenHandles(), 0);
    std::vector<std::string> calls;
    for (const auto& call : api.Calls()) calls.push_back(call.function);
    if (firstCalls.empty()) {
      firstCalls = calls;
      firstPumps = pumps_ - pumpsBefore;
    } else {
      EXPECT_EQ(calls, firstCalls);
      EXPECT_EQ(pumps_ - pumpsBefore,
                firstPumps - (c.use == ResponseBodyUse::kBytesOnly ? 1 : 0));
    }
  }
}

struct HeaderCase {
  const char* name;
  std::string raw;
  std::string status;
  std::string newCookies;
  std::string location;  // "old-location" when no line sets it
  std::string headers;   // the normalised header text
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderTable : public FetchFixture, public ::testing::WithParamInterface<HeaderCase> {};

// Each case checks the four outputs the headers set. location stays "old-location" unless some
// line sets it.
TEST_P(HeaderTable, ReadsStatusCookiesAndLocation) {
  const HeaderCase& c = GetParam();
  api_.SetRawHeaders(c.raw);
  MarkOutputs();
  options_.newCookies = Text();
  Fetch();
  EXPECT_EQ(S(options_.status), c.status);
  EXPECT_EQ(S(options_.newCookies), c.newCookies);
  EXPECT_EQ(S(options_.location), c.location);
  EXPECT_EQ(S(options_.responseHeaders), c.headers);
}

// Cookie lines are found by name anywhere in the line and in any case, and joined with "; "
// without attributes. Their header names are rewritten as Set-Cookie. The later Location wins. The
// status is empty when the status line has no line end or nothing after a version.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTable,
    ::testing::Values(
        HeaderCase{"TwoCookieLinesInMixedCase",
                   "HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSET-COOKIE: b=2\r\n\r\n",
                   "200 OK", "a=1; b=2", "old-location",
                   "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n"},
        HeaderCase{"LocationInLowerCase", "HTTP/1.1 302 Found\r\nlocation: http://h/next\r\n\r\n",
                   "302 Found", "", "http://h/next",
                   "HTTP/1.1 302 Found\r\nlocation: http://h/next\r\n\r\n"},
        HeaderCase{"LaterLocationWins",
                   "HTTP/1.1 301 Moved\r\nLocation: /a\r\nLOCATION: /b\r\n\r\n", "301 Moved", "",
                   "/b", "HTTP/1.1 301 Moved\r\nLocation: /a\r\nLOCATION: /b\r\n\r\n"},
        HeaderCase{"EmbeddedSetCookieNameCountsAsACookieLine",
                   "HTTP/1.1 200 OK\r\nX-Set-Cookie: c=3; path=/\r\n\r\n", "200 OK", "c=3",
                   "old-location", "HTTP/1.1 200 OK\r\nX-Set-Cookie: c=3; path=/\r\n\r\n"},
        HeaderCase{"NotFoundIsReadLikeOk", "HTTP/1.1 404 Not Found\r\n\r\n", "404 Not Found", "",
                   "old-location", "HTTP/1.1 404 Not Found\r\n\r\n"},
        HeaderCase{"StatusLineWithoutLineEnd", "HTTP/1.1 200 OK", "", "", "old-location",
                   "HTTP/1.1 200 OK"},
        // A status line too short for a version never borrows the next line.
        HeaderCase{"ShortStatusLine", "HTTP/1.1\r\nX: abcdefgh\r\n\r\n", "", "", "old-location",
                   "HTTP/1.1\r\nX: abcdefgh\r\n\r\n"},
        HeaderCase{"ShorterVersion", "HTTP/2 204\r\n\r\n", "204", "", "old-location",
                   "HTTP/2 204\r\n\r\n"},
        HeaderCase{"EmptyHeaderText", "", "", "", "old-location", ""}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// newCookies is replaced by this response's cookies, not appended to.
TEST_F(FetchFixture, NewCookiesHoldOnlyThisResponsesCookies) {
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: b=2\r\n\r\n");
  options_.newCookies = "left=over";
  Fetch();
  EXPECT_EQ(S(options_.newCookies), "b=2");
}

// New values replace held ones (lang), and a cookie set to "deleted" is dropped (theme). New
// cookies come first, then the held ones not replaced (sid). Both fields get the result, while the
// request carried the held text unchanged.
TEST_F(FetchFixture, HeldCookiesAreMergedAndBothFieldsHoldTheResult) {
  api_.SetRawHeaders(
      "HTTP/1.1 200 OK\r\nSet-Cookie: lang=en; path=/\r\nSet-Cookie: theme=deleted\r\n"
      "Set-Cookie: ad=4\r\n\r\n");
  options_.cookies = Text("sid=1; lang=zh; theme=dark");
  Fetch();
  EXPECT_EQ(S(options_.newCookies), "lang=en; ad=4; sid=1");
  EXPECT_EQ(S(*options_.cookies), "lang=en; ad=4; sid=1");
  // The held cookies were sent with the request.
  EXPECT_NE(api_.Find("WinHttpAddRequestHeaders")
                ->arguments[1]
                .find("Cookie: sid=1; lang=zh; theme=dark\r\n"),
            std::string::npos);
}

// With no Set-Cookie line the merge still runs and normalises the spacing of the held text. With
// mergeCookies off, the held text stays as given and newCookies gets only this response's cookies.
TEST_F(FetchFixture, MergeRunsEvenWithoutNewCookiesAndNotWhenSwitchedOff) {
  options_.cookies = Text("a=1 ; b=2");
  Fetch();
  EXPECT_EQ(S(*options_.cookies), "a=1; b=2");  // the merge rewrote it
  EXPECT_EQ(S(options_.newCookies), "a=1; b=2");

  ScriptedWinHttp api;
  FetchOptions options;
  api.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: c=3\r\n\r\n");
  options.cookies = Text("a=1 ; b=2");
  options.mergeCookies = false;
  FetchPageVia(api, "http://h/", options);
  EXPECT_EQ(S(*options.cookies), "a=1 ; b=2");
  EXPECT_EQ(S(options.newCookies), "c=3");
}

// Whether cookies are present is looked at again when the merge is due: a
// window handler that runs while the header lines are read may have given or
// taken the caller's cookie text in the meantime.
TEST_F(FetchFixture, TheCookieSwitchIsReadAgainWhenTheMergeIsDue) {
  struct Case {
    bool presentAtStart;
    bool presentAfterPump;
    const char* option;      // the cookie option value set before sending
    const char* newCookies;  // after the fetch
  };
  // In the first case, cookies are present at start and then removed: option 79 was set, but no
  // merge runs, leaving only c=3. In the second, they are absent at start and then given: option
  // 63, yet the merge runs and adds h=1.
  const Case cases[] = {
      {true, false, "79", "c=3"},
      {false, true, "63", "c=3; h=1"},
  };
  for (const Case& c : cases) {
    ScriptedWinHttp api;
    api.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: c=3\r\n\r\n");
    FetchOptions options;
    if (c.presentAtStart) options.cookies = Text("h=1");
    onPump_ = [&] {
      if (c.presentAfterPump) {
        options.cookies = Text("h=1");
      } else {
        options.cookies.reset();
      }
    };
    FetchPageVia(api, "http://h/", options);
    EXPECT_EQ(api.Find("WinHttpSetOption")->arguments[1], c.option);
    EXPECT_EQ(S(options.newCookies), c.newCookies) << c.presentAtStart;
    EXPECT_EQ(options.cookies.has_value(), c.presentAfterPump);
  }
}

TEST_F(FetchFixture, PumpsAfterEveryHeaderLineAndOnceOnTheWayOut) {
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\n\r\n");
  Fetch();
  // Four lines (the last one empty), the charset step (the search ran, and
  // found no declaration) and the way out. COM is held by the fetch's own
  // regular-expression object every time, and once more in the charset step.
  EXPECT_EQ(comDuringPumps_, (std::vector<int>{1, 1, 1, 1, 2, 1}));
}

// The hook starts one inner fetch, on the first pump only, guarded by nested. Each fetch must keep
// its own status, cookies and result, so neither overwrites the other.
TEST_F(FetchFixture, ANestedFetchDuringAPumpCompletesAndTheOuterOneCarriesOn) {
  api_.SetRawHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: outer=1\r\n\r\n");
  api_.SetBodyChunks({"outer body"});
  ScriptedWinHttp innerApi;
  innerApi.SetRawHeaders("HTTP/1.1 201 Created\r\nSet-Cookie: inner=1\r\n\r\n");
  innerApi.SetBodyChunks({"inner body"});
  FetchOptions innerOptions;
  Text innerResult;
  bool nested = false;
  onPump_ = [&] {
    if (nested) return;
    nested = true;
    innerResult = FetchPageVia(innerApi, "http://inner/", innerOptions);
  };
  EXPECT_EQ(S(Fetch()), "outer body");
  EXPECT_EQ(S(innerResult), "inner body");
  EXPECT_EQ(S(innerOptions.status), "201 Created");
  EXPECT_EQ(S(options_.status), "200 OK");
  EXPECT_EQ(S(options_.newCookies), "outer=1");
  EXPECT_EQ(S(innerOptions.newCookies), "inner=1");
}

// An empty path becomes "/", with the query kept. With no query, the request is for "/" alone.
TEST_F(FetchFixture, ACrackedUrlWithAnEmptyPathAsksForTheRootWithItsQuery) {
  Fetch("http://example.com?x=1");
  EXPECT_EQ(api_.Find("WinHttpOpenRequest")->arguments[2], "/?x=1");
  ScriptedWinHttp bare;
  FetchPageVia(bare, "http://example.com", options_);
  EXPECT_EQ(bare.Find("WinHttpOpenRequest")->arguments[2], "/");
}

// Methods 0 to 7 pick the verbs in table order. Anything outside that range, such as -1 or 8,
// falls back to GET.
TEST_F(FetchFixture, MethodsChooseTheirVerb) {
  const char* verbs[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  for (int method = -1; method <= 8; ++method) {
    ScriptedWinHttp api;
    FetchOptions options;
    options.method = method;
    FetchPageVia(api, "http://h/", options);
    const std::string expected = method >= 0 && method <= 7 ? verbs[method] : "GET";
    EXPECT_EQ(api.Find("WinHttpOpenRequest")->arguments[1], expected) << method;
  }
}

}  // namespace

}  // namespace dalvex
