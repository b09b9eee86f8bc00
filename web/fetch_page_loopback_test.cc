// FetchPage over the real call set against a loopback HTTP server: the bytes
// that go out, and what comes back from real responses, redirects, proxies,
// stalls and cut connections.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testing/loopback_server.h"
#include "testing/running_under_wine.h"
#include "text/utf8_literal.h"
#include "web/fetch_page.h"

namespace dalvex {

namespace {

using testing_support::ChunkedBody;
using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::OkResponse;
using testing_support::ResponseScript;
using testing_support::SimpleResponse;

// Both helpers copy the raw bytes into std::string, so EXPECT_EQ compares and prints byte for
// byte, code-page-936 bytes included.
std::string S(const Text& text) { return std::string(text.data(), text.size()); }
std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The lines FetchPage adds to a request, in this order, when extraHeaders does not name them. The
// first test checks the exact request bytes against them.
const std::vector<std::pair<std::string, std::string>> kDefaultLines = {
    {"User-Agent", "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"},
    {"Accept", "text/html, application/xhtml+xml, */*"},
    {"Accept-Encoding", "gbk, GB2312"},
    {"Accept-Language", "zh-cn"},
    {"Cache-Control", "no-cache"},
};

// Renders the pairs as header lines, each ending in CRLF, in the vector's order, to rebuild the
// expected raw request.
std::string Lines(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string out;
  for (const auto& [name, value] : lines) out += name + ": " + value + "\r\n";
  return out;
}

// Wraps the URL in Text. The options go by reference so their outputs can be read after the call.
Text Get(const std::string& url, FetchOptions& options) { return FetchPage(Text(url), options); }

TEST(FetchPageLoopback, ADefaultGetSendsTheFiveDefaultLinesInOrder) {
  LoopbackServer server([](const HttpRequest&) { return OkResponse("hello"); });
  // ok() false means the server did not start; the test stops there rather than fetching from
  // nothing.
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  EXPECT_EQ(S(Get(server.BaseUrl() + "/f10/F10DataApi.aspx?type=lsjz&code=000001", options)),
            "hello");
  ASSERT_EQ(server.RequestCount(), 1u);
  const HttpRequest request = server.Requests()[0];
  // Byte-for-byte match: the request line with path and query unchanged, Host with the loopback
  // port, the five defaults and the blank line that ends the head. No Cookie line is sent because
  // cookies is absent.
  EXPECT_EQ(request.raw, "GET /f10/F10DataApi.aspx?type=lsjz&code=000001 HTTP/1.1\r\nHost: " +
                             server.HostPort() + "\r\n" + Lines(kDefaultLines) + "\r\n");
  EXPECT_EQ(S(options.status), "200 OK");
  EXPECT_EQ(S(options.responseBytes), "hello");
}

TEST(FetchPageLoopback, TheOneArgumentFormIsAPlainGet) {
  // The server echoes the method, so the answer shows that the one-argument form sends GET.
  LoopbackServer server([](const HttpRequest& r) { return OkResponse("got " + r.method); });
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(S(FetchPage(Text(server.BaseUrl() + "/"))), "got GET");
}

TEST(FetchPageLoopback, APostSendsItsBodyWithTheFormContentType) {
  LoopbackServer server([](const HttpRequest& r) { return OkResponse("echo:" + r.body); });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  options.method = 1;
  options.body = Utf8Literal("code=000001&名称=基金");
  const std::string body = S(options.body);
  EXPECT_EQ(S(Get(server.BaseUrl() + "/post", options)), "echo:" + body);
  const HttpRequest request = server.Requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, body);  // code-page-936 bytes as they are
  EXPECT_EQ(request.Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
  // Content-Length counts bytes, not characters: the size of the code-page-936 string.
  EXPECT_EQ(request.Header("Content-Length").value_or(""), std::to_string(body.size()));
  // The default User-Agent still goes out exactly once next to the POST's own lines.
  EXPECT_EQ(request.HeaderCount("User-Agent"), 1u);
}

TEST(FetchPageLoopback, ExtraHeadersGoFirstAndSuppressTheirDefaults) {
  LoopbackServer server([](const HttpRequest&) { return OkResponse(""); });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  // The names compare without case: "user-agent" takes the place of the default User-Agent. There
  // is no trailing CRLF, as the extraHeaders field requires.
  options.extraHeaders = "X-Test: 1\r\nuser-agent: mine\r\nX-Accept: y";
  // With cookies set, a single Cookie line carries the held text as it stands.
  options.cookies = Text("sid=1");
  Get(server.BaseUrl() + "/", options);
  const HttpRequest request = server.Requests().at(0);
  EXPECT_EQ(request.HeaderCount("User-Agent"), 1u);
  EXPECT_EQ(request.Header("User-Agent").value_or(""), "mine");
  // X-Accept holds the key "Accept: ", so no default Accept line goes out.
  EXPECT_EQ(request.HeaderCount("Accept"), 0u);
  EXPECT_EQ(request.Header("X-Test").value_or(""), "1");
  EXPECT_EQ(request.Header("Cookie").value_or(""), "sid=1");
  EXPECT_EQ(request.HeaderCount("Cookie"), 1u);
}

// A 4xx or 5xx answer is not a fetch error: its body comes back as the page, and the status holds
// the code and reason.
TEST(FetchPageLoopback, ErrorStatusesAreReadLikeOk) {
  struct Case {
    int code;
    const char* reason;
  };
  for (const Case& c : {Case{404, "Not Found"}, Case{500, "Internal Server Error"}}) {
    // The server and the case live only for one loop iteration, so each server answers with its
    // own code.
    LoopbackServer server([&](const HttpRequest&) {
      return SimpleResponse(c.code, c.reason, {}, "<p>error page</p>");
    });
    ASSERT_TRUE(server.ok());
    FetchOptions options;
    EXPECT_EQ(S(Get(server.BaseUrl() + "/missing", options)), "<p>error page</p>");
    EXPECT_EQ(S(options.status), std::to_string(c.code) + " " + c.reason);
  }
}

TEST(FetchPageLoopback, AChunkedBodyArrivesWhole) {
  // Three chunks, one of them 20000 bytes; the page must be their concatenation with the chunk
  // framing gone.
  LoopbackServer server([](const HttpRequest&) {
    return ResponseScript{
        testing_support::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              ChunkedBody({"first ", "second ", std::string(20000, 'x')}))};
  });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  EXPECT_EQ(S(Get(server.BaseUrl() + "/", options)), "first second " + std::string(20000, 'x'));
}

TEST(FetchPageLoopback, RedirectsAreFollowedUnlessSwitchedOff) {
  LoopbackServer server([](const HttpRequest& r) {
    // Only /old redirects; every other target, /new included, answers 200.
    if (r.target == "/old") return SimpleResponse(302, "Found", {{"Location", "/new"}}, "moved");
    return OkResponse("new page");
  });
  ASSERT_TRUE(server.ok());

  FetchOptions follow;
  // A preset value shows that location is written only when the final response carries a Location
  // header.
  follow.location = "untouched";
  EXPECT_EQ(S(Get(server.BaseUrl() + "/old", follow)), "new page");
  EXPECT_EQ(S(follow.status), "200 OK");
  EXPECT_EQ(S(follow.location), "untouched");  // the final response has no Location
  // Two requests: /old and the followed /new.
  EXPECT_EQ(server.RequestCount(), 2u);

  FetchOptions stay;
  stay.noRedirects = true;
  EXPECT_EQ(S(Get(server.BaseUrl() + "/old", stay)), "moved");
  EXPECT_EQ(S(stay.status), "302 Found");
  EXPECT_EQ(S(stay.location), "/new");
  // The count is cumulative on one server; the third request is the /old that was not followed.
  EXPECT_EQ(server.RequestCount(), 3u);
}

TEST(FetchPageLoopback, CookieLinesInMixedCaseAreJoinedAndMergedWithHeldOnes) {
  LoopbackServer server([](const HttpRequest&) {
    // The three lines spell the name in different cases. All are collected, each cut at its first
    // ";", so path and expires stay out of newCookies.
    return SimpleResponse(200, "OK",
                          {{"set-cookie", "a=1; path=/"},
                           {"SET-COOKIE", "b=2"},
                           {"Set-Cookie", "sid=deleted; expires=Thu, 01 Jan 1970 00:00:00 GMT"}},
                          "body");
  });
  ASSERT_TRUE(server.ok());

  FetchOptions fresh;
  Get(server.BaseUrl() + "/", fresh);
  EXPECT_EQ(S(fresh.newCookies), "a=1; b=2; sid=deleted");
  // The headers text holds both lines under the name Set-Cookie, with their full values.
  EXPECT_NE(S(fresh.responseHeaders).find("Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"),
            std::string::npos);

  FetchOptions held;
  held.cookies = Text("sid=9; lang=zh");
  Get(server.BaseUrl() + "/", held);
  // The held cookies go out unchanged; the merge happens only after the response.
  EXPECT_EQ(server.Requests().back().Header("Cookie").value_or(""), "sid=9; lang=zh");
  // The merge puts received a and b first, then held lang. The received sid=deleted hides held
  // sid=9 and is dropped itself. Both newCookies and cookies get the merged text; without held
  // cookies (fresh), newCookies keeps sid=deleted.
  EXPECT_EQ(S(held.newCookies), "a=1; b=2; lang=zh");
  EXPECT_EQ(S(*held.cookies), "a=1; b=2; lang=zh");
}

TEST(FetchPageLoopback, BasicCredentialsOpenAProtectedPage) {
  LoopbackServer server([](const HttpRequest& r) {
    // "dXNlcjpwYXNz" is "user:pass".
    if (r.Header("Authorization").value_or("") == "Basic dXNlcjpwYXNz") return OkResponse("secret");
    // Without the matching Basic credentials, the server challenges with 401 and the body "no".
    return SimpleResponse(401, "Unauthorized", {{"WWW-Authenticate", "Basic realm=\"x\""}}, "no");
  });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  options.userName = "user";
  options.password = "pass";
  EXPECT_EQ(S(Get(server.BaseUrl() + "/private", options)), "secret");
  EXPECT_EQ(S(options.status), "200 OK");

  FetchOptions halfOnly;
  halfOnly.userName = "user";  // no password: no credentials at all
  // The 401 answer comes back like any page, with its status.
  EXPECT_EQ(S(Get(server.BaseUrl() + "/private", halfOnly)), "no");
  EXPECT_EQ(S(halfOnly.status), "401 Unauthorized");
}

TEST(FetchPageLoopback, APlainUrlGoesThroughTheNamedProxy) {
  LoopbackServer proxy([](const HttpRequest& r) {
    if (r.Header("Proxy-Authorization").value_or("") != "Basic cHU6cHA=") {  // "pu:pp"
      return SimpleResponse(407, "Proxy Authentication Required",
                            {{"Proxy-Authenticate", "Basic realm=\"p\""}}, "");
    }
    // The proxy sees the absolute URL as the target, the form a request through an HTTP proxy
    // uses.
    return OkResponse("via proxy: " + r.target);
  });
  ASSERT_TRUE(proxy.ok());
  FetchOptions options;
  // HostPort gives host:port, the form the proxy field takes.
  options.proxy = Text(proxy.HostPort());
  options.proxyUserName = "pu";
  options.proxyPassword = "pp";
  // The host does not exist; only the proxy can answer.
  EXPECT_EQ(S(Get("http://fund.invalid/js/fundcode_search.js", options)),
            "via proxy: http://fund.invalid/js/fundcode_search.js");
  EXPECT_EQ(S(options.status), "200 OK");
}

TEST(FetchPageLoopback, AStalledServerEndsInTheTimeOut) {
  LoopbackServer server([](const HttpRequest&) {
    // The server waits 10 s before any byte, far past the 1 s time-out.
    return ResponseScript{testing_support::Pause(10000), testing_support::Send("late")};
  });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  options.timeoutSeconds = 1;
  // Preset bytes show that responseBytes is left as it was when no response arrives.
  options.responseBytes = Bytes{'o', 'l', 'd'};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(S(Get(server.BaseUrl() + "/slow", options)), "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(options.status, Utf8Literal("712 服务器未响应!"));
  EXPECT_EQ(S(options.responseBytes), "old");
  // The bound leaves room for the 1 s time-out plus setup, but not for waiting out the server's 10
  // s pause.
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(FetchPageLoopback, ACutConnectionKeepsThePartialBody) {
  LoopbackServer server([](const HttpRequest&) {
    return ResponseScript{
        testing_support::Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial body"),
        testing_support::Pause(100), testing_support::Close()};
  });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  EXPECT_EQ(S(Get(server.BaseUrl() + "/cut", options)), "partial body");
  // The returned page and responseBytes both hold the bytes received before the cut.
  EXPECT_EQ(S(options.responseBytes), "partial body");
  // The read error stays: a cut page must not pass for a whole one.
  EXPECT_EQ(options.status, Utf8Literal("713 读取数据失败!"));
}

// One byte every 200 ms never leaves the connection idle for the 1 s time-out;
// the fetch as a whole ends at twice the time-out, 2 s, as a cut page: the
// read error and the bytes that came. Bound stated: under 3 s.
TEST(FetchPageLoopback, ATricklingServerIsCutAtTwiceTheTimeOut) {
  LoopbackServer server([](const HttpRequest&) {
    // 200 bytes are promised, one sent every 200 ms, so the whole body would take about 40 s.
    ResponseScript script{testing_support::Send("HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n")};
    for (int i = 0; i < 200; ++i) {
      script.push_back(testing_support::Pause(200));
      script.push_back(testing_support::Send("t"));
    }
    return script;
  });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  options.timeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  const std::string page = S(Get(server.BaseUrl() + "/trickle", options));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_EQ(options.status, Utf8Literal("713 读取数据失败!"));
  // At about 5 bytes a second, with the fetch ending near 2 s, about 10 bytes arrive; the range 5
  // to 11 leaves room for timing.
  EXPECT_GE(page.size(), 5u);
  EXPECT_LE(page.size(), 11u);
  // The page holds only "t" bytes: nothing of the head shows up in the body.
  EXPECT_EQ(page, std::string(page.size(), 't'));
  EXPECT_EQ(S(options.responseBytes), page);
}

TEST(FetchPageLoopback, AConnectionRefusedIsNotAnswered) {
  std::string url;
  {
    // The server is destroyed at the end of this block, so nothing listens on its port when the
    // fetch runs.
    LoopbackServer gone([](const HttpRequest&) { return OkResponse(""); });
    url = gone.BaseUrl() + "/";
  }
  FetchOptions options;
  EXPECT_EQ(S(Get(url, options)), "");
  const std::string status = S(options.status);
  // Connecting happens when the request is sent.
  EXPECT_TRUE(status.rfind("711 ", 0) == 0 || status.rfind("712 ", 0) == 0) << status;
}

// One row per declared charset: how the page is encoded on the wire, and whether decoding goes
// through the stream object.
struct CharsetCase {
  const char* name;
  std::string header;  // the page up to its text, UTF-8
  bool bodyInUtf8;     // otherwise the page is sent in code page 936
  bool throughStream;  // decoded by the charset stream object
};

// Names the row in failure messages instead of printing its bytes.
void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class CharsetTable : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetTable, ThePageArrivesInCodePage936) {
  const CharsetCase& c = GetParam();
  // Rows decoded through the stream object are skipped under Wine, for the reason
  // kWineCharsetStreamLimit gives.
  if (c.throughStream && testing_support::RunningUnderWine()) {
    GTEST_SKIP() << testing_support::kWineCharsetStreamLimit;
  }
  const std::string page = c.header + "<td>单位净值</td><td class='tor bold red'>1.23%</td>";
  // The expected Text is the page in code page 936. A row sent in UTF-8 must be converted to it; a
  // row sent in 936 passes through.
  const Text expected = Utf8Literal(page);
  const std::string sent = c.bodyInUtf8 ? page : S(expected);
  LoopbackServer server([&](const HttpRequest&) { return OkResponse(sent); });
  ASSERT_TRUE(server.ok());
  FetchOptions options;
  EXPECT_EQ(Get(server.BaseUrl() + "/page", options), expected);
  // responseBytes keeps the bytes as sent, before any conversion.
  EXPECT_EQ(S(options.responseBytes), sent);
}

// Utf8Quoted declares a quoted utf-8 inside content. GB2312 in capitals is decoded through the
// stream, while lowercase gb2312 or no declaration leaves the 936 bytes as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharsetTable,
    ::testing::Values(CharsetCase{"Utf8Quoted",
                                  "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=\"utf-8\">",
                                  true, true},
                      CharsetCase{"Gb2312InCapitalsGoesThroughTheStream", "<meta charset=GB2312>",
                                  false, true},
                      CharsetCase{"Gb2312StaysAsItIs", "<meta charset=gb2312>", false, false},
                      CharsetCase{"NoDeclaration", "<html>", false, false}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace dalvex
