// The relay that stands in for a distant link: a round trip through it takes
// the two delays and little more, and a new connection pays its handshake.
#include "testing/delay_proxy.h"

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

}  // namespace

}  // namespace dalvex::testing_support
