// Redirects, cookies, credentials, proxies and the inactivity clock of one
// exchange, against real servers on the loopback interface.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/exchange_runner.h"
#include "testing/loopback_server.h"

namespace dalvex::platform::winhttp {
namespace {

using testing_support::HttpRequest;
using testing_support::LoopbackServer;
using testing_support::OkResponse;
using testing_support::Pause;
using testing_support::ResponseScript;
using testing_support::Send;
using testing_support::SimpleResponse;

// Every test reaches the transfer code only through the WinHttpApi that SystemWinHttp returns, so
// each assertion covers the whole path from the WinHTTP-style calls down to libcurl.
WinHttpApi& Api() { return SystemWinHttp(); }

// Builds a redirect whose body is the nine bytes "moved on!", matching the fixed Content-Length of
// 9; each line in extra must end in CRLF, since it goes straight before Content-Length.
ResponseScript Redirect(int status, const std::string& location, const std::string& extra = "") {
  return {Send("HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location + "\r\n" +
               extra + "Content-Length: 9\r\n\r\nmoved on!")};
}

// ---- Redirects ----

TEST(Redirects, FollowedWithTheFinalHeadAloneOnTheSameConnection) {
  // Only "/start" redirects; any other target, here just "/final", gets the 200 whose head the
  // client must report as the exchange's only head.
  LoopbackServer server([](const HttpRequest& request) {
    if (request.target == "/start") return Redirect(302, "/final");
    return SimpleResponse(200, "OK", {{"X-Final", "yes"}}, "done");
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.target = u"/start";
  ExchangeResult result = RunExchange(Api(), setup);
  ASSERT_EQ(result.failedAt, "");
  EXPECT_EQ(result.body, "done");
  // rawHeaders holds the final head alone: the 302 status line and its Location never appear,
  // because only the last hop's head becomes the response head.
  EXPECT_EQ(Narrow(result.rawHeaders),
            "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 4\r\n\r\n");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The follow-up carries nothing but the request line and Host, so no header of the first hop
  // leaks into the second.
  EXPECT_EQ(requests[1].raw, "GET /final HTTP/1.1\r\nHost: " + server.HostPort() + "\r\n\r\n");
  // The redirect's own body was drained, so the connection served the next hop.
  EXPECT_EQ(requests[1].connection, requests[0].connection);
}

// Each location resolves against "/dir/page": a relative path replaces "page", "../" climbs out of
// "/dir", a bare query keeps the path, and a fragment never goes on the wire.
TEST(Redirects, LocationsResolveAgainstTheCurrentUrl) {
  // A second origin that answers every request with "other"; it outlives the loop, so its request
  // count can be compared before and after each case.
  LoopbackServer other([](const HttpRequest&) { return OkResponse("other"); });
  struct Case {
    std::string location;
    std::string target;  // the follow-up's target at this server, "" when at `other`
  } cases[] = {
      {"sibling?x=1", "/dir/sibling?x=1"},
      {"../up", "/up"},
      {"?only=query", "/dir/page?only=query"},
      // libcurl escapes what the server left raw (in lower-case hex).
      {"/abs path/中", "/abs%20path/%e4%b8%ad"},
      {"/frag#dropped", "/frag"},
      {"http://" + other.HostPort() + "/there", ""},
      {"//" + other.HostPort() + "/scheme-relative", ""},
  };
  for (const Case& c : cases) {
    // A fresh server per case, capturing c by reference; "/dir/page" redirects to the case's
    // location and any other target answers "here".
    LoopbackServer server([&](const HttpRequest& request) {
      if (request.target == "/dir/page") return Redirect(301, c.location);
      return OkResponse("here");
    });
    // Taken before the exchange, so the check below counts only the request this case sent to
    // other.
    std::size_t otherBefore = other.RequestCount();
    ExchangeSetup setup;
    setup.port = server.port();
    setup.target = u"/dir/page";
    ExchangeResult result = RunExchange(Api(), setup);
    ASSERT_EQ(result.failedAt, "") << c.location;
    // An empty expected target marks a cross-origin case: the follow-up must go to other, with
    // other's host and port in its Host header rather than the first server's.
    if (c.target.empty()) {
      EXPECT_EQ(result.body, "other") << c.location;
      ASSERT_EQ(other.RequestCount(), otherBefore + 1);
      EXPECT_EQ(other.Requests().back().Header("Host").value_or(""), other.HostPort());
    } else {
      // Same-origin cases make exactly two requests to server, the second with the resolved and
      // escaped target.
      ASSERT_EQ(server.RequestCount(), 2u) << c.location;
      EXPECT_EQ(server.Requests()[1].target, c.target) << c.location;
    }
  }
}

// Each case pairs a status with a verb: 301, 302 and 303 turn POST into GET and drop the body, 303
// turns PUT into GET too, while 302 keeps PUT and 307 or 308 keep POST with its body.
TEST(Redirects, PostTurnsIntoGetExceptOn307And308) {
  struct Case {
    int status;
    std::u16string verb;
    std::string method;  // of the follow-up
    bool keepsBody;
    bool keepsContentType;
  } cases[] = {
      {301, u"POST", "GET", false, false}, {302, u"POST", "GET", false, false},
      {303, u"POST", "GET", false, false}, {307, u"POST", "POST", true, true},
      {308, u"POST", "POST", true, true},  {303, u"PUT", "GET", false, false},
      {302, u"PUT", "PUT", true, true},    {303, u"HEAD", "HEAD", false, true},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const HttpRequest& request) {
      if (request.target == "/form") return Redirect(c.status, "/next");
      return OkResponse("ok");
    });
    ExchangeSetup setup;
    setup.port = server.port();
    setup.verb = c.verb;
    setup.target = u"/form";
    // X-Keep must survive every redirect, while Content-Type goes only when a body is dropped; the
    // HEAD case has no body to drop, so it keeps Content-Type.
    setup.headers = u"Content-Type: text/plain\r\nX-Keep: 1";
    // HEAD sends no body, so its case expects neither a body nor a Content-Length on the
    // follow-up.
    setup.body = c.verb == u"HEAD" ? "" : "data";
    ASSERT_EQ(RunExchange(Api(), setup).failedAt, "") << c.status;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.status;
    const HttpRequest& next = requests[1];
    EXPECT_EQ(next.method, c.method) << c.status;
    EXPECT_EQ(next.Header("X-Keep").value_or(""), "1") << c.status;
    // A kept body is resent whole with its Content-Length of 4 for "data"; a dropped one leaves no
    // Content-Length line at all, not a zero.
    if (c.keepsBody) {
      EXPECT_EQ(next.body, "data") << c.status;
      EXPECT_EQ(next.Header("Content-Length").value_or(""), "4") << c.status;
    } else {
      EXPECT_EQ(next.body, "") << c.status;
      EXPECT_FALSE(next.Header("Content-Length").has_value()) << c.status;
    }
    EXPECT_EQ(next.Header("Content-Type").has_value(), c.keepsContentType) << c.status;
  }
}

// With chain 10 the requests are /r/0 to /r/10: ten redirects, the most kMaxRedirects allows, then
// an eleventh request that answers "end"; with chain 11, /r/10 redirects once more and that
// eleventh redirect fails the receive call.
TEST(Redirects, AtMostTenAreFollowed) {
  for (int chain : {10, 11}) {
    // "/r/N" redirects to "/r/N+1" until N reaches `chain`.
    LoopbackServer server([&](const HttpRequest& request) {
      // Skips the three characters "/r/" and reads the number after them; "/r/0" gives 0.
      int n = std::atoi(request.target.c_str() + 3);
      if (n < chain) return Redirect(302, "/r/" + std::to_string(n + 1));
      return OkResponse("end");
    });
    ExchangeSetup setup;
    setup.port = server.port();
    setup.target = u"/r/0";
    ExchangeResult result = RunExchange(Api(), setup);
    if (chain == 10) {
      EXPECT_EQ(result.failedAt, "");
      EXPECT_EQ(result.body, "end");
      EXPECT_EQ(server.RequestCount(), 11u);
    } else {
      EXPECT_EQ(result.failedAt, "WinHttpReceiveResponse");
      // Still 11 requests, not 12: /r/11 is never asked for.
      EXPECT_EQ(server.RequestCount(), 11u);  // the eleventh redirect is not followed
    }
  }
}

TEST(Redirects, UnfollowableLocationFailsTheReceive) {
  // An ftp scheme, a URL with no host, and port 99999, which does not fit a hop's 16-bit port;
  // each must fail the receive call instead of being followed.
  for (std::string location : {"ftp://127.0.0.1/file", "http://", "http://h:99999/"}) {
    LoopbackServer server([&](const HttpRequest&) { return Redirect(302, location); });
    ExchangeSetup setup;
    setup.port = server.port();
    EXPECT_EQ(RunExchange(Api(), setup).failedAt, "WinHttpReceiveResponse") << location;
  }
}

// Redirects switched off by flag, alone or with the cookie flag, a 302 without Location and a 304
// that has one: in each case the redirect response itself becomes the final response.
TEST(Redirects, NotFollowedWhenDisabledOrWithoutLocation) {
  struct Case {
    ResponseScript script;
    std::optional<DWORD> disable;
    std::string statusLine;
  } cases[] = {
      {Redirect(302, "/elsewhere"), WINHTTP_DISABLE_REDIRECTS, "HTTP/1.1 302 Moved\r\n"},
      {Redirect(301, "/elsewhere"), WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES,
       "HTTP/1.1 301 Moved\r\n"},
      {SimpleResponse(302, "Found", {}, "moved on!"), std::nullopt, "HTTP/1.1 302 Found\r\n"},
      {SimpleResponse(304, "Not Modified", {{"Location", "/x"}}, "moved on!"), std::nullopt,
       "HTTP/1.1 304 Not Modified\r\n"},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const HttpRequest&) { return c.script; });
    ExchangeSetup setup;
    setup.port = server.port();
    setup.disableFeature = c.disable;
    ExchangeResult result = RunExchange(Api(), setup);
    ASSERT_EQ(result.failedAt, "") << c.statusLine;
    // Only the status line is compared, since the rest of the head differs by case.
    EXPECT_EQ(Narrow(result.rawHeaders).substr(0, c.statusLine.size()), c.statusLine);
    // A single request shows no follow-up was made.
    EXPECT_EQ(server.RequestCount(), 1u);
    // A 304 carries no body in HTTP, so its bytes are not compared; the other cases must deliver
    // the redirect's own body.
    if (c.statusLine.find("304") == std::string::npos) {
      EXPECT_EQ(result.body, "moved on!");
    }
  }
}

// ---- Cookies ----

TEST(Cookies, SetByARedirectAreSentOnTheFollowUpOnly) {
  // firstCookie and secondCookie are the Cookie values expected on the redirecting request and on
  // its follow-up.
  struct Case {
    const char* name;
    std::optional<DWORD> disable;
    std::u16string ourCookie;
    const char* firstCookie;  // nullptr: no Cookie line
    const char* secondCookie;
  } cases[] = {
      {"engine on", std::nullopt, u"", nullptr, "s=1"},
      {"engine on, caller's cookie joins the same line", std::nullopt, u"Cookie: c=2", "c=2",
       "s=1; c=2"},
      {"cookies disabled", WINHTTP_DISABLE_COOKIES, u"", nullptr, nullptr},
      {"cookies disabled, caller's line sent as is", WINHTTP_DISABLE_COOKIES, u"Cookie: c=2", "c=2",
       "c=2"},
  };
  for (const Case& c : cases) {
    // "/login" answers with a 302 that sets cookie s=1 for path "/"; "/home" answers 200.
    LoopbackServer server([](const HttpRequest& request) {
      if (request.target == "/login") {
        return Redirect(302, "/home", "Set-Cookie: s=1; Path=/\r\n");
      }
      return OkResponse("home");
    });
    ExchangeSetup setup;
    setup.port = server.port();
    setup.target = u"/login";
    setup.disableFeature = c.disable;
    setup.headers = c.ourCookie;
    ASSERT_EQ(RunExchange(Api(), setup).failedAt, "") << c.name;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Checks count and value on both requests: exactly one Cookie line shows the engine's cookie
    // and the caller's were merged, not sent as two lines.
    for (int i = 0; i < 2; ++i) {
      const char* expected = i == 0 ? c.firstCookie : c.secondCookie;
      if (expected == nullptr) {
        EXPECT_EQ(requests[i].HeaderCount("Cookie"), 0u) << c.name << " #" << i;
      } else {
        EXPECT_EQ(requests[i].HeaderCount("Cookie"), 1u) << c.name << " #" << i;
        EXPECT_EQ(requests[i].Header("Cookie").value_or(""), expected) << c.name << " #" << i;
      }
    }
    // The next exchange starts from nothing.
    setup.target = u"/home";
    // With no caller headers, the s=1 cookie stored during the first exchange must not appear,
    // since each transfer keeps its own store.
    setup.headers.clear();
    ASSERT_EQ(RunExchange(Api(), setup).failedAt, "");
    EXPECT_FALSE(server.Requests().back().Header("Cookie").has_value()) << c.name;
  }
}

// ---- Credentials ----

TEST(Credentials, BasicGoesPreemptivelyToTheFirstOriginOnly) {
  // A second origin, reached by the redirect from "/b"; it must receive no Authorization.
  LoopbackServer other([](const HttpRequest&) { return OkResponse("other"); });
  // "/a" redirects within the origin to "/b", which redirects to other, so only those two requests
  // reach server.
  LoopbackServer server([&](const HttpRequest& request) {
    if (request.target == "/a") return Redirect(302, "/b");
    if (request.target == "/b") return Redirect(302, other.BaseUrl() + "/c");
    return OkResponse("?");
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.target = u"/a";
  // The password holds a colon and is encoded as it is, after the user name and one separating
  // colon.
  setup.serverCredentials = {{u"me", u"a:b"}};
  ASSERT_EQ(RunExchange(Api(), setup).failedAt, "");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both same-origin requests carry the Basic credentials without a 401 challenge first.
  for (const HttpRequest& request : requests) {
    EXPECT_EQ(request.Header("Authorization").value_or(""), "Basic bWU6YTpi");  // me:a:b
  }
  ASSERT_EQ(other.RequestCount(), 1u);
  // The cross-origin hop drops the server credentials, so they never reach a host the caller did
  // not name.
  EXPECT_FALSE(other.Requests()[0].Header("Authorization").has_value());
}

TEST(Credentials, NonAsciiCredentialsGoAsUtf8) {
  LoopbackServer server([](const HttpRequest&) { return OkResponse("x"); });
  ExchangeSetup setup;
  setup.port = server.port();
  // Non-ASCII user name and password; the expected header is the Base64 of their UTF-8 bytes
  // joined by a colon.
  setup.serverCredentials = {{u"用户", u"密"}};
  ASSERT_EQ(RunExchange(Api(), setup).failedAt, "");
  // base64 of the UTF-8 bytes of "用户:密"
  EXPECT_EQ(server.Requests()[0].Header("Authorization").value_or(""), "Basic 55So5oi3OuWvhg==");
}

// ---- Proxies ----

TEST(Proxy, PlainRequestGoesToTheProxyInAbsoluteForm) {
  // list is what precedes the proxy's host:port in the proxy string: empty for one proxy serving
  // every scheme, "http=" for an entry serving plain HTTP only.
  struct Case {
    std::u16string list;
    INTERNET_PORT port;
    std::string target;
    std::string host;
  } cases[] = {
      {u"", 80, "http://example.test/p?q=1", "example.test"},
      {u"http=", 8080, "http://example.test:8080/p?q=1", "example.test:8080"},
  };
  for (const Case& c : cases) {
    // The proxy answers every request itself, so example.test is never resolved or contacted.
    LoopbackServer proxy([](const HttpRequest&) { return OkResponse("via proxy"); });
    ExchangeSetup setup;
    setup.host = u"example.test";
    // Port 80 is the http default, so it is left out of the absolute target and of Host; 8080
    // appears in both.
    setup.port = c.port;
    setup.target = u"/p?q=1";
    setup.accessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    setup.proxy = c.list + Widen(proxy.HostPort());
    setup.headers = u"X-Mine: 1";
    setup.proxyCredentials = {{u"pu", u"pp"}};
    ExchangeResult result = RunExchange(Api(), setup);
    ASSERT_EQ(result.failedAt, "");
    EXPECT_EQ(result.body, "via proxy");
    ASSERT_EQ(proxy.RequestCount(), 1u);
    HttpRequest request = proxy.Requests()[0];
    // The whole request is compared: absolute-form target, Host, Proxy-Authorization from the
    // proxy credentials, then the caller's own header last.
    EXPECT_EQ(request.raw, "GET " + c.target + " HTTP/1.1\r\nHost: " + c.host +
                               "\r\nProxy-Authorization: Basic cHU6cHA=\r\nX-Mine: 1\r\n\r\n");
  }
}

// An https target through an https= entry: the proxy sees only a CONNECT for example.test:443,
// never the caller's headers.
TEST(Proxy, SecureRequestIsTunnelledWithoutOurHeaders) {
  // A 403 to the CONNECT refuses the tunnel.
  LoopbackServer proxy([](const HttpRequest&) { return SimpleResponse(403, "No", {}, ""); });
  ExchangeSetup setup;
  setup.host = u"example.test";
  setup.port = 443;
  setup.secure = true;
  setup.accessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  // The http= entry points at port 1 and must be passed over because the target is secure.
  setup.proxy = u"http=127.0.0.1:1 https=" + Widen(proxy.HostPort());
  setup.headers = u"X-Secret: 1\r\nCookie: c=1";
  // The proxy refuses the tunnel, so nothing can be sent.
  EXPECT_EQ(RunExchange(Api(), setup).failedAt, "WinHttpSendRequest");
  ASSERT_EQ(proxy.RequestCount(), 1u);
  HttpRequest connect = proxy.Requests()[0];
  EXPECT_EQ(connect.method, "CONNECT");
  EXPECT_EQ(connect.target, "example.test:443");
  EXPECT_FALSE(connect.Header("X-Secret").has_value());
  EXPECT_FALSE(connect.Header("Cookie").has_value());
}

// Scheme-specific entries apply only to their own scheme.
TEST(Proxy, EntryForTheOtherSchemeIsNotUsed) {
  LoopbackServer proxy([](const HttpRequest&) { return OkResponse("via proxy"); });
  LoopbackServer origin([](const HttpRequest&) { return OkResponse("direct"); });
  // An http URL with only an https proxy goes direct.
  ExchangeSetup setup;
  setup.port = origin.port();
  setup.target = u"/d";
  setup.accessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  setup.proxy = u"https=" + Widen(proxy.HostPort());
  ExchangeResult result = RunExchange(Api(), setup);
  ASSERT_EQ(result.failedAt, "");
  EXPECT_EQ(result.body, "direct");
  EXPECT_EQ(origin.Requests().at(0).target, "/d");
  // An https URL with only an http proxy goes direct too (and meets a
  // refused connection here, so the send fails), never through the proxy.
  RefusingPort refusing;
  // A port where connecting fails, so a direct attempt is told apart from one through the proxy.
  setup.port = refusing.port();
  setup.secure = true;
  setup.proxy = u"http=" + Widen(proxy.HostPort());
  EXPECT_EQ(RunExchange(Api(), setup).failedAt, "WinHttpSendRequest");
  // The proxy saw nothing from either exchange.
  EXPECT_EQ(proxy.RequestCount(), 0u);
}

// Sets environment variables for one test and restores them after.
class ScopedEnvironment {
 public:
  // Records whether the variable existed and its old value before overwriting it; setenv's last
  // argument 1 replaces any existing value.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // name is kept as a pointer, not copied, so it must stay valid until the destructor runs; the
    // tests pass string literals.
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    ::setenv(name, value.c_str(), 1);
  }
  // Restores in reverse order of Set, so a name set twice ends with the value it had before the
  // first Set, because that entry is applied last.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) {
        ::setenv(it->name, it->value.c_str(), 1);
      } else {
        ::unsetenv(it->name);
      }
    }
  }

 private:
  struct Saved {
    const char* name;
    // False when the variable was unset, so the destructor unsets it rather than setting it to an
    // empty value.
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// libcurl by default reads these proxy variables; the exchange must not, whether the setup names
// no proxy or a named one.
TEST(Proxy, EnvironmentIsIgnored) {
  LoopbackServer envProxy([](const HttpRequest&) { return OkResponse("environment proxy"); });
  LoopbackServer namedProxy([](const HttpRequest&) { return OkResponse("named proxy"); });
  LoopbackServer origin([](const HttpRequest&) { return OkResponse("direct"); });
  ScopedEnvironment environment;
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    // Every variable points at envProxy, so any use of one would show in its request count.
    environment.Set(name, envProxy.BaseUrl());
  }
  ExchangeSetup setup;
  setup.port = origin.port();
  // No access type is set here, so the request must reach origin directly.
  ExchangeResult direct = RunExchange(Api(), setup);
  ASSERT_EQ(direct.failedAt, "");
  EXPECT_EQ(direct.body, "direct");

  // Nor does no_proxy keep a named proxy from being used.
  environment.Set("no_proxy", "*");
  // no_proxy set to "*" would bypass every proxy if honoured, so an answer from the named proxy
  // shows it is ignored.
  environment.Set("NO_PROXY", "*");
  setup.accessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
  setup.proxy = Widen(namedProxy.HostPort());
  ExchangeResult named = RunExchange(Api(), setup);
  ASSERT_EQ(named.failedAt, "");
  EXPECT_EQ(named.body, "named proxy");
  // Checked after both exchanges: neither went through the environment proxy.
  EXPECT_EQ(envProxy.RequestCount(), 0u);
}

// ---- Connections kept between exchanges ----

TEST(KeptConnections, SecondExchangeToTheSameHostReusesTheConnection) {
  // Echoes the target as the body, so each answer can be matched to its request.
  LoopbackServer server([](const HttpRequest& request) { return OkResponse(request.target); });
  ExchangeSetup setup;
  setup.port = server.port();
  for (const char16_t* target : {u"/first", u"/second", u"/third"}) {
    setup.target = target;
    ExchangeResult result = RunExchange(Api(), setup);
    ASSERT_EQ(result.failedAt, "");
    EXPECT_EQ(Widen(result.body), target);
  }
  ASSERT_EQ(server.RequestCount(), 3u);
  // Three exchanges, each with its own transfer, share one connection through the process-wide
  // connection cache.
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

// A connection is kept only when its exchange ended cleanly: after a body
// cut by the time limit, or a server that said "close", the next exchange
// gets a new connection and its own answer.
TEST(KeptConnections, UnfinishedOrClosedConnectionsAreNotReused) {
  // "/stall" sends 3 of its 10 body bytes and then waits 5 s, well past the 500 ms limit; "/close"
  // asks to close after its 5-byte body.
  LoopbackServer server([](const HttpRequest& request) -> ResponseScript {
    if (request.target == "/stall") {
      return {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), Pause(5000),
              Send("defghij")};
    }
    if (request.target == "/close") {
      return {Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 5\r\n\r\nbye!!")};
    }
    return OkResponse("fresh " + request.target);
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.timeoutMs = 500;
  setup.target = u"/stall";
  // The read fails after "abc", leaving the connection owing 7 body bytes.
  EXPECT_TRUE(RunExchange(Api(), setup).readFailed);
  setup.target = u"/after-stall";
  EXPECT_EQ(RunExchange(Api(), setup).body, "fresh /after-stall");
  setup.target = u"/close";
  EXPECT_EQ(RunExchange(Api(), setup).body, "bye!!");
  setup.target = u"/after-close";
  EXPECT_EQ(RunExchange(Api(), setup).body, "fresh /after-close");
  const std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The cut connection is not reused, so "/after-stall" gets a new one.
  EXPECT_NE(requests[1].connection, requests[0].connection);
  // That exchange ended cleanly, so "/close" reuses its connection.
  EXPECT_EQ(requests[2].connection, requests[1].connection);
  // After "Connection: close" the fourth request opens a new connection.
  EXPECT_NE(requests[3].connection, requests[2].connection);
}

// Bytes a server sends beyond the announced body, with it or a little
// later, never pass for the answer to the next request on that connection.
TEST(KeptConnections, ExcessBytesAfterABodyDoNotAnswerTheNextRequest) {
  // A complete response of its own, with a 6-byte body, that would pass for the answer to "/next"
  // if read from the reused connection.
  const std::string forged = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged";
  // false sends the excess in the same write as the 2-byte body; true sends it 100 ms later.
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "excess sent later" : "excess sent with the body");
    LoopbackServer server([&](const HttpRequest& request) -> ResponseScript {
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
      if (request.target != "/excess") return OkResponse("honest");
      if (later) return {Send(head), Pause(100), Send(forged)};
      return {Send(head + forged)};
    });
    ExchangeSetup setup;
    setup.port = server.port();
    setup.target = u"/excess";
    EXPECT_EQ(RunExchange(Api(), setup).body, "ok");
    // The next request goes out once the excess has been sent, however
    // slowly a loaded machine runs the server: bytes that arrive after it
    // went out could not be told from its answer by any client.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 5 ms, giving up after 10 s, until the server reports a nonzero AnsweringTime;
    // the 50 ms after it gives the later excess time to land.
    while (server.AnsweringTime().count() == 0 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setup.target = u"/next";
    ExchangeResult next = RunExchange(Api(), setup);
    EXPECT_EQ(next.failedAt, "");
    // "/next" must get "honest", the server's own answer, not the forged body.
    EXPECT_EQ(next.body, "honest");
  }
}

// ---- The inactivity clock ----

TEST(Timeouts, ReceiveTimeoutLimitsEachWaitNotTheWholeBody) {
  // Five pieces 300 ms apart: longer than the time-out in all, never idle
  // for as long.
  LoopbackServer server([](const HttpRequest&) {
    // The head announces 5 bytes; each letter of "slows" follows a 300 ms pause, so the body takes
    // 1.5 s in all against a 1 s limit, yet no single wait reaches 1 s.
    ResponseScript script{Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n")};
    for (char c : std::string("slows")) {
      script.push_back(Pause(300));
      script.push_back(Send(std::string(1, c)));
    }
    return script;
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.timeoutMs = 1000;
  ExchangeResult result = RunExchange(Api(), setup);
  ASSERT_EQ(result.failedAt, "");
  EXPECT_FALSE(result.readFailed);
  EXPECT_EQ(result.body, "slows");
}

// A server that sends one byte every 200 ms is never idle for a 1 s phase
// limit; the exchange as a whole is cut at twice that limit, 2 s, and ends
// like a broken connection: the bytes that came can be read, then the read
// fails. Bound stated: over in less than 3 s.
TEST(Timeouts, TricklingBodyIsCutAtTwiceThePhaseLimit) {
  LoopbackServer server([](const HttpRequest&) {
    // 100 bytes at 200 ms each would take 20 s; by a 2 s cut about 10 bytes arrive, and the bounds
    // of 5 to 11 allow for scheduling slack.
    ResponseScript script{Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")};
    for (int i = 0; i < 100; ++i) {
      script.push_back(Pause(200));
      script.push_back(Send("x"));
    }
    return script;
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.timeoutMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  ExchangeResult result = RunExchange(Api(), setup);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(result.failedAt, "");
  EXPECT_TRUE(result.readFailed);
  // About 10 bytes in 2 s; what arrived is kept.
  EXPECT_GE(result.body.size(), 5u);
  EXPECT_LE(result.body.size(), 11u);
  // Every kept byte is an "x", so nothing was lost or invented at the cut.
  EXPECT_EQ(result.body, std::string(result.body.size(), 'x'));
  EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
  // The head arrived whole before the cut and is reported as received.
  EXPECT_EQ(Narrow(result.rawHeaders), "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
}

// The same limit holds while the head trickles in: the receive call fails.
TEST(Timeouts, TricklingHeadFailsTheReceiveAtTwiceThePhaseLimit) {
  LoopbackServer server([](const HttpRequest&) {
    // After the status line, "X" and ": y\r\n" alternate every 200 ms, so a header line completes
    // every 400 ms and the blank line that ends the head never comes.
    ResponseScript script{Send("HTTP/1.1 200 OK\r\n")};
    for (int i = 0; i < 100; ++i) {
      script.push_back(Pause(200));
      script.push_back(Send(i % 2 == 0 ? "X" : ": y\r\n"));
    }
    return script;
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.timeoutMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  ExchangeResult result = RunExchange(Api(), setup);
  EXPECT_EQ(result.failedAt, "WinHttpReceiveResponse");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

// A server that goes quiet after the head is caught by the phase limit
// itself, 1 s here: the read fails after the bytes that came. Bound: 1.8 s.
TEST(Timeouts, StallAfterTheHeadFailsTheReadAtThePhaseLimit) {
  LoopbackServer server([](const HttpRequest&) {
    // 3 of 10 body bytes, then 20 s of silence.
    return ResponseScript{Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), Pause(20000)};
  });
  ExchangeSetup setup;
  setup.port = server.port();
  setup.timeoutMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  ExchangeResult result = RunExchange(Api(), setup);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(result.failedAt, "");
  EXPECT_TRUE(result.readFailed);
  EXPECT_EQ(result.body, "abc");
  // Bounds around the 1 s phase limit: not before 950 ms, and well before the whole-exchange
  // limit.
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1800));
}

// ---- Oversized heads ----

// A 1 MB header line, or endless header lines, fail the receive call at
// once instead of being held in memory.
TEST(OversizedHead, LongLineOrEndlessLinesFailTheReceive) {
  // One header line of 1 MiB, four times kMaxHeadBytes of 256 KiB.
  const std::string longLine = "X-Long: " + std::string(1 << 20, 'a') + "\r\n";
  std::string manyLines;
  // 40000 lines of 22 to 26 bytes each, near 1 MB in all: no line is long alone, but the head as a
  // whole passes 256 KiB.
  for (int i = 0; i < 40000; ++i) manyLines += "X-Line-" + std::to_string(i) + ": 0123456789\r\n";
  for (const std::string& lines : {longLine, manyLines}) {
    LoopbackServer server([&](const HttpRequest&) {
      return ResponseScript{Send("HTTP/1.1 200 OK\r\n" + lines + "Content-Length: 2\r\n\r\nok")};
    });
    ExchangeSetup setup;
    setup.port = server.port();
    setup.timeoutMs = 5000;
    const auto start = std::chrono::steady_clock::now();
    ExchangeResult result = RunExchange(Api(), setup);
    EXPECT_EQ(result.failedAt, "WinHttpReceiveResponse") << lines.size();
    // Under 2 s against a 5 s limit, so the failure comes from the size check, not from a
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  }
}

// A head just under the limit still comes through whole.
TEST(OversizedHead, LargeButBoundedHeadArrivesWhole) {
  // About 100 KB, under kMaxHeadBytes of 262144 bytes, so the head passes and is reported
  // unchanged.
  const std::string line = "X-Big: " + std::string(100000, 'b');
  LoopbackServer server([&](const HttpRequest&) {
    return ResponseScript{Send("HTTP/1.1 200 OK\r\n" + line + "\r\nContent-Length: 2\r\n\r\nok")};
  });
  ExchangeSetup setup;
  setup.port = server.port();
  ExchangeResult result = RunExchange(Api(), setup);
  ASSERT_EQ(result.failedAt, "");
  EXPECT_EQ(result.body, "ok");
  EXPECT_EQ(Narrow(result.rawHeaders),
            "HTTP/1.1 200 OK\r\n" + line + "\r\nContent-Length: 2\r\n\r\n");
}

// Time-outs set on the session before the connection and request exist must still apply to the
// request opened from them.
TEST(Timeouts, SessionTimeoutsReachItsRequests) {
  // The server never answers, pausing 10 s after reading the request.
  LoopbackServer server([](const HttpRequest&) { return ResponseScript{Pause(10000)}; });
  HINTERNET session = Api().WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, u"", nullptr, 0);
  // WinHttpSetTimeouts takes the resolve, connect, send and receive limits in that order, so the
  // receive wait is 500 ms.
  ASSERT_TRUE(Api().WinHttpSetTimeouts(session, 1000, 1000, 1000, 500));
  HINTERNET connection = Api().WinHttpConnect(session, u"127.0.0.1", server.port(), 0);
  HINTERNET request =
      Api().WinHttpOpenRequest(connection, u"GET", u"/", nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(Api().WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Api().WinHttpReceiveResponse(request, nullptr));
  // Under 1.5 s: the receive limit set on the session ended the wait long before the server's 10
  // s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  Api().WinHttpCloseHandle(request);
  Api().WinHttpCloseHandle(connection);
  Api().WinHttpCloseHandle(session);
}

}  // namespace
}  // namespace dalvex::platform::winhttp
