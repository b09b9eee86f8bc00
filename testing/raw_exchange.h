#pragma once
// A plain blocking socket client for the Linux test programs: one HTTP
// request to 127.0.0.1 and everything the server sends back until it closes,
// resets, the wait runs out or enough has come. No HTTP library in between,
// so a test sees the answer byte for byte and how the connection ended.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/loopback_server.h"

namespace dalvex::testing_support {

struct RawResponse {
  enum class End { kClosed, kReset, kTimedOut, kEnough, kNoConnection };
  End end = End::kNoConnection;
  std::string bytes;         // what was kept: at most `keepBytes` of it
  std::uint64_t total = 0;   // everything received
  int status = 0;            // from "HTTP/1.x NNN", 0 when there is no status line
  std::string head;          // up to and including the last header line's CRLF
  std::string body;          // the kept bytes after the empty line
  std::chrono::steady_clock::duration untilHead{};  // until the empty line came
  std::chrono::steady_clock::duration untilEnd{};
};

struct RawExchangeOptions {
  int timeoutMilliseconds = 5'000;  // for each read: a silent server ends the exchange
  std::uint64_t stopAfterBytes = UINT64_MAX;
  std::size_t keepBytes = 64 << 20;
  bool closeConnection = true;  // send "Connection: close"
  // Sent after the head as the request's body; the caller's headers say its
  // length.
  std::string body;
};

inline RawResponse RawExchange(std::uint16_t port, const std::string& target,
                               const HeaderList& headers = {},
                               const RawExchangeOptions& options = {}) {
  RawResponse response;
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{options.timeoutMilliseconds / 1000, (options.timeoutMilliseconds % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return response;
  }
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  if (options.closeConnection) request += "Connection: close\r\n";
  request += "\r\n";
  request += options.body;
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  char buffer[65536];
  bool headSeen = false;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) {
      response.end = RawResponse::End::kClosed;
      break;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      response.end = errno == ECONNRESET                      ? RawResponse::End::kReset
                     : (errno == EAGAIN || errno == EWOULDBLOCK) ? RawResponse::End::kTimedOut
                                                                 : RawResponse::End::kClosed;
      break;
    }
    response.total += static_cast<std::uint64_t>(n);
    if (response.bytes.size() < options.keepBytes) {
      response.bytes.append(buffer, std::min(static_cast<std::size_t>(n),
                                             options.keepBytes - response.bytes.size()));
    }
    if (!headSeen && response.bytes.find("\r\n\r\n") != std::string::npos) {
      headSeen = true;
      response.untilHead = std::chrono::steady_clock::now() - start;
    }
    if (response.total >= options.stopAfterBytes) {
      response.end = RawResponse::End::kEnough;
      break;
    }
  }
  ::close(fd);
  response.untilEnd = std::chrono::steady_clock::now() - start;
  const std::size_t headEnd = response.bytes.find("\r\n\r\n");
  if (headEnd != std::string::npos) {
    response.head = response.bytes.substr(0, headEnd + 2);
    response.body = response.bytes.substr(headEnd + 4);
  }
  if (response.bytes.rfind("HTTP/1.", 0) == 0 && response.bytes.size() > 9) {
    response.status = std::atoi(response.bytes.c_str() + 9);
  }
  return response;
}

// The port of a base URL "http://127.0.0.1:<port>".
inline std::uint16_t PortOf(const std::string& baseUrl) {
  return static_cast<std::uint16_t>(std::atoi(baseUrl.substr(baseUrl.rfind(':') + 1).c_str()));
}

// A blocking client on one connection to 127.0.0.1, so a test can write
// any bytes, read what comes back, send a second request where the first
// one went and see whether the server closed the connection.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{5, 0};  // a peer that neither answers nor closes fails the test
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  bool connected() const { return connected_; }
  // True when every byte went out.
  bool Write(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Reads until `count` bytes came, the peer closed or the wait ran out.
  std::string Read(std::size_t count) {
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
      const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (n == 0) closed_ = true;
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Reads until the peer closes (or the wait runs out).
  std::string ReadAll() { return Read(1 << 20); }
  // The peer closed the connection during a read.
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

}  // namespace dalvex::testing_support
