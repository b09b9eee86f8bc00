// The forwarding proxy the program's proxy tests go through: what it takes,
// what the origin gets, what the client gets back, and when the client's
// connection stays open.
#include "testing/fake_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/loopback_server.h"
#include "testing/raw_exchange.h"

namespace dalvex::testing_support {
namespace {

// A raw client that asks the proxy for one URL at a time.
class ProxyClient : public RawClient {
 public:
  using RawClient::RawClient;
  void Get(const std::string& target) {
    ASSERT_TRUE(Write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  std::string ReadUntilClosed() { return ReadAll(); }
};

std::string RequestLine(const std::string& target) { return "GET " + target + " HTTP/1.1"; }

// What the origin answers: the target back, or an answer whose end the
// proxy cannot keep the connection over.
ResponseScript OriginAnswer(const HttpRequest& request) {
  if (request.target == "/until-close") {
    return {Send("HTTP/1.1 200 OK\r\nKeep-Alive: timeout=5\r\n\r\nuntil the close"), Close()};
  }
  if (request.target == "/cut") {
    return {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"), Close()};
  }
  if (request.target == "/chunked") {
    return {
        Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunkedBody({"ab", "c"}))};
  }
  if (request.target == "/not-modified") {
    return {Send("HTTP/1.1 304 Not Modified\r\nETag: \"e\"\r\n\r\n")};
  }
  if (request.target == "/nothing") return {Close()};
  if (request.target == "/stall") return {Pause(600'000)};
  return SimpleResponse(200, "OK", {{"X-Origin", "yes"}}, "at " + request.target);
}

TEST(FakeProxy, ForwardsLoopbackUrlsInOriginFormAndRefusesTheRest) {
  LoopbackServer origin(OriginAnswer);
  FakeProxy proxy;
  ASSERT_TRUE(origin.ok());
  ASSERT_TRUE(proxy.ok());
  const std::string port = std::to_string(origin.port());
  const std::string unused = std::to_string(loopback_socket::UnusedLoopbackPort());
  const struct {
    std::string target;
    std::string originTarget;  // empty: refused as it stands
    bool forwarded;            // false: the client gets a 502 and the origin nothing
  } cases[] = {
      {"http://127.0.0.1:" + port + "/a/b?c=1&d=%20", "/a/b?c=1&d=%20", true},
      {"http://localhost:" + port, "/", true},
      {"HTTP://127.0.0.1:" + port + "?x=1#part", "/?x=1", true},
      {"http://127.0.0.1:" + unused + "/a", "/a", false},  // nothing listens there
      {"http://example.com/a", "", false},
      {"http://127.0.0.1:" + port + "@example.com/a", "", false},
      {"http://127.0.0.2:" + port + "/a", "", false},
      {"https://127.0.0.1:" + port + "/a", "", false},
      {"/a", "", false},
      {"http://127.0.0.1:99999/a", "", false},
      {"http://" + proxy.HostPort() + "/a", "", false},  // itself: it would wait on its own answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::size_t originBefore = origin.RequestCount();
    const std::size_t proxyBefore = proxy.RequestCount();
    const RawResponse response = RawExchange(proxy.port(), c.target);
    ASSERT_EQ(proxy.RequestCount(), proxyBefore + 1);
    const ProxiedRequest logged = proxy.Requests().back();
    EXPECT_EQ(logged.requestLine, RequestLine(c.target));
    EXPECT_EQ(logged.originTarget, c.originTarget);
    EXPECT_EQ(logged.forwarded, c.forwarded);
    if (!c.forwarded) {
      EXPECT_EQ(response.status, 502);
      EXPECT_EQ(response.end, RawResponse::End::kClosed);
      EXPECT_EQ(logged.status, 502);
      EXPECT_EQ(origin.RequestCount(), originBefore);
      continue;
    }
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "at " + c.originTarget);
    EXPECT_EQ(logged.status, 200);
    EXPECT_EQ(logged.originPort, origin.port());
    ASSERT_EQ(origin.RequestCount(), originBefore + 1);
    EXPECT_EQ(origin.Requests().back().target, c.originTarget);
  }
}

TEST(FakeProxy, PassesTheRequestsOwnHeadersAndBodyButNotTheConnections) {
  LoopbackServer origin(OriginAnswer);
  FakeProxy proxy;
  const std::string target = origin.BaseUrl() + "/post";
  const struct {
    std::string name;
    HeaderList headers;
    std::string body;  // as sent
    std::string originBody;
  } cases[] = {
      {"length", {{"Content-Length", "4"}}, "data", "data"},
      {"chunked", {{"Transfer-Encoding", "chunked"}}, ChunkedBody({"da", "ta!"}), "data!"},
      {"none", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderList headers = c.headers;
    headers.insert(headers.end(), {{"Proxy-Authorization", "Basic dTpw"},
                                   {"Proxy-Connection", "Keep-Alive"},
                                   {"Keep-Alive", "timeout=9"},
                                   {"X-Named-Hop", "1"},
                                   {"Connection", "X-Named-Hop, close"},
                                   {"Referer", "http://127.0.0.1/jjjz_1.html"}});
    RawExchangeOptions options;
    options.closeConnection = false;  // the Connection header above says it
    options.body = c.body;
    const RawResponse response = RawExchange(proxy.port(), target, headers, options);
    // The answer comes back byte for byte.
    EXPECT_EQ(response.bytes, ResponseBytes(200, "OK", {{"X-Origin", "yes"}}, "at /post"));
    ASSERT_FALSE(origin.Requests().empty());
    const HttpRequest seen = origin.Requests().back();
    EXPECT_EQ(seen.target, "/post");
    EXPECT_EQ(seen.body, c.originBody);
    EXPECT_EQ(seen.Header("Host").value_or(""), "127.0.0.1");  // the client's own
    EXPECT_EQ(seen.Header("Referer").value_or(""), "http://127.0.0.1/jjjz_1.html");
    EXPECT_EQ(seen.Header("Content-Length").value_or("none"),
              c.headers.empty() ? "none" : std::to_string(c.originBody.size()));
    EXPECT_EQ(seen.Header("Connection").value_or(""), "close");
    EXPECT_EQ(seen.HeaderCount("Connection"), 1u);
    for (const char* hop : {"Proxy-Authorization", "Proxy-Connection", "Keep-Alive", "X-Named-Hop",
                            "Transfer-Encoding"}) {
      EXPECT_EQ(seen.HeaderCount(hop), 0u) << hop;
    }
  }
}

// An answer whose length is known and which came whole leaves the client's
// connection open for its next request; any other goes back as it came with
// "Connection: close" in its head, and the connection closes after it.
TEST(FakeProxy, KeepsTheClientsConnectionOnlyAfterAWholeAnswer) {
  LoopbackServer origin(OriginAnswer);
  FakeProxy proxy;
  const struct {
    std::string path;
    std::string expected;  // what the client gets
    bool kept;
  } cases[] = {
      {"/one", ResponseBytes(200, "OK", {{"X-Origin", "yes"}}, "at /one"), true},
      {"/not-modified", "HTTP/1.1 304 Not Modified\r\nETag: \"e\"\r\n\r\n", true},
      {"/until-close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the close", false},
      {"/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort", false},
      {"/chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
           ChunkedBody({"ab", "c"}),
       false},
      {"/nothing", "", false},
  };
  const std::string next = ResponseBytes(200, "OK", {{"X-Origin", "yes"}}, "at /next");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t connectionsBefore = proxy.ConnectionCount();
    ProxyClient client(proxy.port());
    ASSERT_TRUE(client.connected());
    client.Get(origin.BaseUrl() + c.path);
    if (c.kept) {
      EXPECT_EQ(client.Read(c.expected.size()), c.expected);
      client.Get(origin.BaseUrl() + "/next");
      EXPECT_EQ(client.Read(next.size()), next);
      EXPECT_FALSE(client.closed());
    } else {
      EXPECT_EQ(client.ReadUntilClosed(), c.expected);
      EXPECT_TRUE(client.closed());
    }
    EXPECT_EQ(proxy.ConnectionCount(), connectionsBefore + 1);
  }
  // Every forwarded request had an origin connection of its own.
  EXPECT_EQ(origin.ConnectionCount(), origin.RequestCount());
  EXPECT_EQ(origin.RequestCount(), proxy.RequestCount());
}

TEST(FakeProxy, StopsWhileAnOriginIsStillAnswering) {
  LoopbackServer origin(OriginAnswer);
  auto proxy = std::make_unique<FakeProxy>();
  ProxyClient client(proxy->port());
  client.Get(origin.BaseUrl() + "/stall");
  ASSERT_TRUE(origin.WaitForRequests(1, 30'000));
  proxy.reset();  // returns although the origin has not answered
  EXPECT_EQ(client.ReadUntilClosed(), "");
  EXPECT_TRUE(client.closed());
}

}  // namespace
}  // namespace dalvex::testing_support
