/*
 * Tests the loopback server through a raw client socket. Each test starts a server with a handler,
 * writes exact request bytes, reads exact response bytes, and then checks the server's log,
 * counters and timing. The tests cover parsing, pipelining and keep-alive, chunked bodies split
 * across writes, scripted pauses and cuts, proxy targets, concurrent connections, and shutdown
 * while a pause or a half-sent request is pending.
 */
#include "testing/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testing/raw_exchange.h"

namespace dalvex::testing_support {
namespace {


// The target holds an inner blank, which survives because the parser takes everything between the
// first and the last blank.
TEST(LoopbackServer, ParsesRequestAndPlaysResponse) {
  LoopbackServer server([](const HttpRequest& request) {
    return SimpleResponse(201, "Made", {{"X-Seen", request.target}}, "hello");
  });
  ASSERT_TRUE(server.ok());
  ASSERT_NE(server.port(), 0);
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  const std::string raw =
      "POST /a b?x=1 HTTP/1.1\r\nHost: h\r\nX-Two:  spaced value \r\n"
      "Content-Length: 4\r\n\r\nbody";
  ASSERT_TRUE(client.Write(raw));
  // ResponseBytes places Content-Length after X-Seen, and 5 is the size of "hello".
  std::string expected = "HTTP/1.1 201 Made\r\nX-Seen: /a b?x=1\r\nContent-Length: 5\r\n\r\nhello";
  EXPECT_EQ(client.Read(expected.size()), expected);

  ASSERT_EQ(server.RequestCount(), 1u);
  HttpRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/a b?x=1");
  EXPECT_EQ(request.version, "HTTP/1.1");
  // The three headers are Host, X-Two and Content-Length. X-Two keeps its inner blank but loses
  // its outer ones.
  ASSERT_EQ(request.headers.size(), 3u);
  EXPECT_EQ(request.headers[1].first, "X-Two");
  EXPECT_EQ(request.headers[1].second, "spaced value");
  EXPECT_EQ(request.Header("x-two").value_or(""), "spaced value");
  EXPECT_FALSE(request.Header("Accept").has_value());
  EXPECT_EQ(request.body, "body");
  EXPECT_EQ(request.raw, raw);
  EXPECT_EQ(request.connection, 1u);
}

// Both requests come in one write. Leftover bytes stay buffered, so the second is answered on the
// same connection right after the first.
TEST(LoopbackServer, KeepsConnectionAliveAndSplitsPipelinedRequests) {
  LoopbackServer server([](const HttpRequest& request) { return OkResponse(request.target); });
  RawClient client(server.port());
  ASSERT_TRUE(client.Write("GET /one HTTP/1.1\r\nHost: h\r\n\r\nGET /two HTTP/1.1\r\nHost: h\r\n\r\n"));
  std::string one = ResponseBytes(200, "OK", {}, "/one");
  std::string two = ResponseBytes(200, "OK", {}, "/two");
  EXPECT_EQ(client.Read(one.size() + two.size()), one + two);
  // Connection: close makes the server end the connection after answering /three.
  ASSERT_TRUE(client.Write("GET /three HTTP/1.1\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(client.ReadAll(), ResponseBytes(200, "OK", {}, "/three"));  // then closed
  EXPECT_EQ(server.RequestCount(), 3u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

// The answering time is what the server spent from each request's arrival
// to its answer's last byte: a scripted pause counts, the client's silence
// between requests does not.
TEST(LoopbackServer, CountsItsOwnAnsweringTimeOnly) {
  // Each answer pauses 60 ms, so two answers give at least 0.120 s. Counting the client's 300 ms
  // sleep would exceed the 0.370 s bound.
  LoopbackServer server([](const HttpRequest&) -> ResponseScript {
    return {Pause(60), Send(ResponseBytes(200, "OK", {}, "x"))};
  });
  RawClient client(server.port());
  const std::string answer = ResponseBytes(200, "OK", {}, "x");
  ASSERT_TRUE(client.Write("GET /1 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_EQ(client.Read(answer.size()), answer);
  ::usleep(300'000);  // the client thinks: not the server's time
  ASSERT_TRUE(client.Write("GET /2 HTTP/1.1\r\nHost: h\r\n\r\n"));
  EXPECT_EQ(client.Read(answer.size()), answer);
  // The server adds an answer's time once its send has returned, which may
  // be just after the client has read the bytes: give it a moment.
  for (int tries = 0; tries < 100 && server.AnsweringTime().count() < 0.120; ++tries) {
    ::usleep(10'000);
  }
  const double seconds = server.AnsweringTime().count();
  EXPECT_GE(seconds, 0.120);
  EXPECT_LT(seconds, 0.120 + 0.250);
}

// 39 is the length of the whole "200 OK" answer with the one-byte body "x".
TEST(LoopbackServer, LogsWhenEachRequestArrivedWhole) {
  LoopbackServer server([](const HttpRequest&) { return OkResponse("x"); });
  RawClient client(server.port());
  ASSERT_TRUE(client.connected());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.Write("GET /first HTTP/1.1\r\nHost: a\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const auto beforeEnd = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.Write("\r\n"));
  EXPECT_EQ(client.Read(39), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
  const auto firstAnswered = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(client.Write("GET /second HTTP/1.1\r\nHost: a\r\n\r\n"));
  EXPECT_EQ(client.Read(39).size(), 39u);
  const std::vector<HttpRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Stamped when the last byte came, not the first.
  EXPECT_GE(requests[0].arrived, beforeEnd);
  EXPECT_GT(requests[0].arrived, start);
  EXPECT_LE(requests[0].arrived, firstAnswered);
  // The second request was written at least 30 ms after the first was answered, which was after
  // the first arrived.
  EXPECT_GE(requests[1].arrived - requests[0].arrived, std::chrono::milliseconds(30));
}

// The first 50 bytes end just after the "3\r\n" size line, so the decoder waits for the chunk's
// data. "A;ext=1" is a 10-byte chunk whose extension is dropped.
TEST(LoopbackServer, DecodesChunkedRequestBodyAndKeepsRawBytes) {
  LoopbackServer server([](const HttpRequest&) { return OkResponse(""); });
  RawClient client(server.port());
  const std::string raw =
      "PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nA;ext=1\r\n0123456789\r\n"
      "0\r\nTrailer: t\r\n\r\n";
  // Sent in two pieces so the parser has to wait for the rest.
  ASSERT_TRUE(client.Write(raw.substr(0, 50)));
  ASSERT_TRUE(client.Write(raw.substr(50)));
  client.Read(ResponseBytes(200, "OK", {}, "").size());
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "abc0123456789");
  EXPECT_EQ(server.Requests()[0].raw, raw);
}

// The answer promises 10 body bytes but sends 5 and closes, so the client sees a cut body.
TEST(LoopbackServer, ScriptCanCutTheConnectionMidBody) {
  LoopbackServer server([](const HttpRequest&) {
    return ResponseScript{Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), Pause(20),
                          Send("de"), Close()};
  });
  RawClient client(server.port());
  ASSERT_TRUE(client.Write("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(client.ReadAll(), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcde");
}

// The absolute target and the CONNECT authority are logged exactly as sent.
TEST(LoopbackServer, ProxyStyleRequestsArriveAsSent) {
  LoopbackServer server([](const HttpRequest& request) {
    if (request.method == "CONNECT") return SimpleResponse(403, "Forbidden", {}, "");
    return OkResponse("proxied");
  });
  RawClient client(server.port());
  ASSERT_TRUE(client.Write("GET http://example.test/p?q HTTP/1.1\r\nHost: example.test\r\n\r\n"));
  client.Read(ResponseBytes(200, "OK", {}, "proxied").size());
  ASSERT_TRUE(client.Write("CONNECT example.test:443 HTTP/1.1\r\nHost: example.test:443\r\n\r\n"));
  EXPECT_EQ(client.Read(ResponseBytes(403, "Forbidden", {}, "").size()),
            ResponseBytes(403, "Forbidden", {}, ""));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "http://example.test/p?q");
  EXPECT_EQ(requests[1].method, "CONNECT");
  EXPECT_EQ(requests[1].target, "example.test:443");
}

// Each connection has its own thread, so the idle first connection does not hold up the second.
TEST(LoopbackServer, ServesSeveralConnectionsAtOnce) {
  LoopbackServer server([](const HttpRequest& request) { return OkResponse(request.target); });
  RawClient first(server.port());
  RawClient second(server.port());
  // The second connection is answered while the first one stays open idle.
  ASSERT_TRUE(second.Write("GET /2 HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(second.Read(ResponseBytes(200, "OK", {}, "/2").size()),
            ResponseBytes(200, "OK", {}, "/2"));
  ASSERT_TRUE(first.Write("GET /1 HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(first.Read(ResponseBytes(200, "OK", {}, "/1").size()),
            ResponseBytes(200, "OK", {}, "/1"));
  EXPECT_EQ(server.ConnectionCount(), 2u);
  EXPECT_TRUE(server.WaitForRequests(2, 1000));
}

// Only the first client's request is complete, because the second never ends its head. Destroying
// the server must end both the hour-long pause and the pending read.
TEST(LoopbackServer, StopsWhileAConnectionIsPausedOrHalfSent) {
  std::unique_ptr<RawClient> paused;
  {
    LoopbackServer server([](const HttpRequest&) {
      return ResponseScript{Send("HTTP/1.1 200 OK\r\n"), Pause(60 * 60 * 1000)};
    });
    paused = std::make_unique<RawClient>(server.port());
    RawClient halfSent(server.port());
    paused->Write("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(halfSent.Write("GET / HTTP/1.1\r\nHost:"));
    ASSERT_TRUE(server.WaitForRequests(1, 5000));
    // Leaving the scope must end the hour-long pause and the unfinished read.
  }
  // The client outlives the server, so it can read what was sent before the close.
  EXPECT_EQ(paused->ReadAll(), "HTTP/1.1 200 OK\r\n");  // then the server closed it
}

// The empty piece is skipped, and 17 bytes give the size line "11".
TEST(ResponseHelpers, BuildChunkedBodies) {
  EXPECT_EQ(ChunkedBody({"abc", "", std::string(17, 'x')}),
            "3\r\nabc\r\n11\r\n" + std::string(17, 'x') + "\r\n0\r\n\r\n");
  EXPECT_EQ(ResponseBytes(404, "Not Found", {{"A", "1"}}, "no"),
            "HTTP/1.1 404 Not Found\r\nA: 1\r\nContent-Length: 2\r\n\r\nno");
}

}  // namespace
}  // namespace dalvex::testing_support
