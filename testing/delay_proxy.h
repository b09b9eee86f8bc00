#pragma once
// A TCP relay on 127.0.0.1 that makes loopback behave like a distant network
// link: every byte is delivered a fixed one-way delay after it was sent, in
// both directions, and a new connection pays one round trip before its first
// bytes go on, as a TCP handshake does. Benchmarks put it between the client
// and a fake service to see what a query costs over a real network
// (connection reuse, sequential round trips) without a kernel traffic shaper.
//
// Optionally the link also has a bandwidth: in each direction of each
// connection the bytes pass one after another at `bytesPerSecond`, so a
// chunk of n bytes arrives no sooner than n / bytesPerSecond after the chunk
// before it (and no sooner than the one-way delay after it was sent). The
// relay reads what the sender writes at once and holds it, as a deep queue
// in front of the link would.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dalvex::testing_support {

class DelayProxy {
 public:
  // Relays every connection to 127.0.0.1:`upstreamPort`. A `bytesPerSecond`
  // of 0 leaves the bandwidth unlimited (100 Mbit/s is 12,500,000).
  DelayProxy(std::uint16_t upstreamPort, int oneWayDelayMilliseconds,
             std::uint64_t bytesPerSecond = 0);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  // Client connections accepted so far.
  std::size_t ConnectionCount() const { return connections_.load(); }

 private:
  void AcceptLoop();
  void Relay(int client);

  std::uint16_t upstreamPort_;
  int delayMilliseconds_;
  std::uint64_t bytesPerSecond_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::mutex threadsMutex_;
  std::vector<std::thread> relays_;
  std::thread acceptThread_;
};

// The round trip such a link really gives, relay included: the median of
// `pings` exchanges of a small message with an echo peer over a kept
// connection through a DelayProxy of `oneWayDelayMilliseconds`. Zero when
// the exchange could not be set up.
std::chrono::duration<double> MeasuredRoundTrip(int oneWayDelayMilliseconds, int pings);

}  // namespace dalvex::testing_support
