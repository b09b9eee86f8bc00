#include "testing/delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "testing/loopback_socket.h"

namespace dalvex::testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// How long before a delivery is due the relay stops sleeping and spins.
constexpr auto kSpinMargin = std::chrono::microseconds(600);

// With a bandwidth, what is read is queued in pieces of at most this size,
// each due when the link would have carried it, so the bytes come out in a
// steady stream rather than in bursts of a whole read.
constexpr std::size_t kRatePiece = 16 * 1024;

// Bytes on their way in one direction, each chunk with the moment it may be
// delivered; an empty chunk is the sender's end of stream.
struct Lane {
  struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: shut the receiving side for writing
  };
  std::deque<Chunk> inFlight;
  Clock::time_point lastDue{};  // of the last chunk queued, delivered or not
  bool readClosed = false;
  bool writeShut = false;
};

int ConnectUpstream(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Delivers what is due on `lane` to `to`; false when `to` failed.
bool DeliverDue(Lane& lane, int to, Clock::time_point now) {
  while (!lane.inFlight.empty() && lane.inFlight.front().due <= now) {
    Lane::Chunk& chunk = lane.inFlight.front();
    if (chunk.bytes.empty()) {
      shutdown(to, SHUT_WR);
      lane.writeShut = true;
    } else {
      std::size_t sent = 0;
      while (sent < chunk.bytes.size()) {
        const ssize_t n =
            send(to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
      }
    }
    lane.inFlight.pop_front();
  }
  return true;
}

}  // namespace

DelayProxy::DelayProxy(std::uint16_t upstreamPort, int oneWayDelayMilliseconds,
                       std::uint64_t bytesPerSecond)
    : upstreamPort_(upstreamPort),
      delayMilliseconds_(oneWayDelayMilliseconds),
      bytesPerSecond_(bytesPerSecond) {
  // Non-blocking: the accept loop polls it.
  listenFd_ = static_cast<int>(loopback_socket::ListenOnLoopback(port_));
  if (listenFd_ < 0) return;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

DelayProxy::~DelayProxy() {
  stopping_ = true;
  if (acceptThread_.joinable()) acceptThread_.join();
  std::lock_guard<std::mutex> lock(threadsMutex_);
  for (std::thread& relay : relays_) relay.join();
  if (listenFd_ >= 0) close(listenFd_);
}

std::string DelayProxy::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void DelayProxy::AcceptLoop() {
  while (!stopping_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int client = accept(listenFd_, nullptr, nullptr);
    if (client < 0) continue;
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++connections_;
    std::lock_guard<std::mutex> lock(threadsMutex_);
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void DelayProxy::Relay(int client) {
  const int upstream = ConnectUpstream(upstreamPort_);
  if (upstream < 0) {
    close(client);
    return;
  }
  const auto delay = std::chrono::milliseconds(delayMilliseconds_);
  // The handshake: the client's first bytes could leave only after a round
  // trip on a real link.
  const Clock::time_point established = Clock::now() + 2 * delay;
  Lane toUpstream, toClient;
  const int fds[2] = {client, upstream};
  Lane* lanes[2] = {&toUpstream, &toClient};  // what each fd's reads feed
  char buffer[64 * 1024];

  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    if (!DeliverDue(toUpstream, upstream, now) || !DeliverDue(toClient, client, now)) break;
    if (toUpstream.writeShut && toClient.writeShut) break;

    pollfd watch[2];
    for (int i = 0; i < 2; ++i)
      watch[i] = {fds[i], static_cast<short>(lanes[i]->readClosed ? 0 : POLLIN), 0};
    // Wake when the next chunk is due, or after 50 ms to look at the stop
    // flag. A timed sleep here overshoots by a few hundred microseconds
    // (timer slack, the VM's clock), which would be the relay's error added
    // to every round trip, not the link's: so it sleeps until shortly before
    // the moment and spins through the rest, still watching for bytes.
    Clock::time_point wake = now + std::chrono::milliseconds(50);
    for (Lane* lane : lanes) {
      if (!lane->inFlight.empty()) wake = std::min(wake, lane->inFlight.front().due);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(wake - now - kSpinMargin, Clock::duration::zero()));
    const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                           static_cast<long>(wait.count() % 1'000'000'000)};
    if (ppoll(watch, 2, &timeout, nullptr) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!(watch[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = recv(fds[i], buffer, sizeof buffer, 0);
      Lane& lane = *lanes[i];
      Clock::time_point due = Clock::now() + delay;
      if (i == 0 && due < established + delay) due = established + delay;
      // Order is kept: nothing overtakes what was sent before it; with a
      // bandwidth, each piece also waits for the link to carry the pieces
      // before it and then itself.
      if (due < lane.lastDue) due = lane.lastDue;
      if (n > 0) {
        const std::size_t size = static_cast<std::size_t>(n);
        const std::size_t piece = bytesPerSecond_ > 0 ? kRatePiece : size;
        for (std::size_t at = 0; at < size; at += piece) {
          const std::size_t length = std::min(piece, size - at);
          if (bytesPerSecond_ > 0) {
            due += std::chrono::nanoseconds(length * 1'000'000'000ull / bytesPerSecond_);
          }
          lane.inFlight.push_back({due, std::string(buffer + at, length)});
        }
      } else {
        lane.readClosed = true;
        lane.inFlight.push_back({due, std::string()});
      }
      lane.lastDue = due;
    }
  }
  close(client);
  close(upstream);
}

namespace {

// Reads exactly `size` bytes; false on an error or the end of the stream.
bool ReceiveAll(int fd, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = recv(fd, buffer + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::chrono::duration<double> MeasuredRoundTrip(int oneWayDelayMilliseconds, int pings) {
  std::uint16_t echoPort = 0;
  const int listener = static_cast<int>(loopback_socket::ListenOnLoopback(echoPort));
  if (listener < 0) return {};
  // The echo peer: answers every byte at once, until the client leaves. It
  // waits at most a few seconds for the relay to connect.
  std::thread echo([listener] {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 5000) <= 0) return;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    const int one = 1;
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0 || send(peer, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    close(peer);
  });

  std::vector<double> seconds;
  {
    DelayProxy link(echoPort, oneWayDelayMilliseconds);
    // Connecting to the relay as to any peer on loopback.
    const int client = link.ok() ? ConnectUpstream(link.port()) : -1;
    if (client >= 0) {
      // About the size of a request head; the first exchange also pays the
      // handshake and is not counted.
      char message[512] = {};
      for (int i = 0; i <= pings; ++i) {
        const auto start = Clock::now();
        if (send(client, message, sizeof message, MSG_NOSIGNAL) != sizeof message ||
            !ReceiveAll(client, message, sizeof message)) {
          seconds.clear();
          break;
        }
        if (i > 0) seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      }
      close(client);
    }
  }
  echo.join();
  close(listener);
  if (seconds.empty()) return {};
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  return std::chrono::duration<double>(seconds[seconds.size() / 2]);
}

}  // namespace dalvex::testing_support
