// The relay that stands in for a distant link: a round trip through it takes
// the two delays and little more, and a new connection pays its handshake.
#include "testing/delay_proxy.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/loopback_server.h"
#include "testing/raw_exchange.h"

namespace dalvex::testing_support {

namespace {

TEST(DelayProxy, ARoundTripTakesBothDelaysAndLittleMore) {
  const double seconds = MeasuredRoundTrip(20, 5).count();
  EXPECT_GE(seconds, 0.040);
  // Loose: the relay may not oversleep by much, even on a busy machine.
  EXPECT_LT(seconds, 0.040 + 0.030);
}

TEST(DelayProxy, ANewConnectionWaitsForItsHandshakeBeforeItsRequest) {
  LoopbackServer server([](const HttpRequest&) { return OkResponse("x"); });
  DelayProxy link(server.port(), 20);
  ASSERT_TRUE(link.ok());
  const RawResponse response = RawExchange(link.port(), "/");
  EXPECT_EQ(response.status, 200);
  // The handshake's round trip, then the request's: four delays in all.
  EXPECT_GE(std::chrono::duration<double>(response.untilHead).count(), 0.080);
  EXPECT_EQ(link.ConnectionCount(), 1u);
}

TEST(DelayProxy, ABandwidthPacesTheBytesInEachDirection) {
  // 1,000,000 bytes each way through a 10 MB/s link take at least 100 ms
  // each; the bounds are loose, so a busy machine cannot fail the test.
  std::string body(1'000'000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  LoopbackServer server([&](const HttpRequest&) { return OkResponse(body); });
  struct Case {
    std::uint64_t bytesPerSecond;
    double atLeastSeconds;
  };
  for (const Case& c : {Case{10'000'000, 0.095}, Case{0, 0.0}}) {
    SCOPED_TRACE(c.bytesPerSecond);
    DelayProxy link(server.port(), 0, c.bytesPerSecond);
    ASSERT_TRUE(link.ok());
    const RawResponse response = RawExchange(link.port(), "/");
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body == body) << "the bytes came changed or out of order";
    const double downSeconds =
        std::chrono::duration<double>(response.untilEnd - response.untilHead).count();
    EXPECT_GE(downSeconds, c.atLeastSeconds * 0.9);  // the head's own bytes came paced too
    EXPECT_LT(downSeconds, 5.0);

    // The other way: a request with a body of the same size arrives whole
    // only after the link carried it.
    RawExchangeOptions options;
    options.body = body;
    const auto start = std::chrono::steady_clock::now();
    const RawResponse posted =
        RawExchange(link.port(), "/", {{"Content-Length", std::to_string(body.size())}}, options);
    EXPECT_EQ(posted.status, 200);
    const std::vector<HttpRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().body, body);
    EXPECT_GE(std::chrono::duration<double>(requests.back().arrived - start).count(),
              c.atLeastSeconds);
  }
}

}  // namespace

}  // namespace dalvex::testing_support
