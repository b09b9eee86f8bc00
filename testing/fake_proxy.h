#pragma once
// A forwarding HTTP proxy on 127.0.0.1 for tests: it takes plain proxy
// requests ("GET http://127.0.0.1:<port>/path HTTP/1.1"), logs each request
// line as it came, sends the request on to the origin the URL names with
// the target in origin form ("GET /path HTTP/1.1") and relays the origin's
// answer back. So a test can see which requests of a program went through
// the proxy and still get the real service's answers.
//
// Only origins on loopback are served ("127.0.0.1" or "localhost", any
// port); any other host, a CONNECT, a target that is not an absolute
// "http://" URL and an origin that cannot be reached are answered
// "502 Bad Gateway" and forwarded nowhere.
//
// Hop-by-hop headers (Connection, Keep-Alive, Proxy-Connection,
// Proxy-Authorization, TE, Trailer, Upgrade) are not forwarded; a chunked
// request body goes on with its length stated instead. Each forwarded
// exchange takes a fresh origin connection with "Connection: close"; the
// answer is read until its stated length came or the origin closed. It
// goes back byte for byte when its length is known and it came whole
// (Content-Length, or no body: 204, 304, an answer to HEAD), and the
// client's connection is kept for its next request. Any other answer
// (chunked, delimited by the close, cut short, an interim 1xx, unreadable)
// goes back with "Connection: close" put in its head and the client's
// connection is closed after it, so the client sees the origin's answer as
// it came and never waits for more; an origin that closes without a word
// gets the client's connection closed without one.
//
// Exchanges are relayed one at a time (the loopback server serialises its
// handler), so the origin sees the requests in the order they are logged.
// An origin that never finishes its answer holds the proxy until the proxy
// is destroyed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/loopback_server.h"
#include "testing/loopback_socket.h"

namespace dalvex::testing_support {

// One request the proxy received.
struct ProxiedRequest {
  // The request line as received, e.g.
  // "GET http://127.0.0.1:8080/js/fundcode_search.js HTTP/1.1".
  std::string requestLine;
  // The origin it names and the origin-form target it goes on with
  // ("/js/fundcode_search.js"); 0 and empty when the target was refused.
  std::uint16_t originPort = 0;
  std::string originTarget;
  // Sent on to the origin: false when refused or the origin was not there.
  bool forwarded = false;
  // The status of the answer the client got: 502 from the proxy itself,
  // else the origin's (0 when the origin sent no status line).
  int status = 0;
};

class FakeProxy {
 public:
  FakeProxy();
  ~FakeProxy();
  FakeProxy(const FakeProxy&) = delete;
  FakeProxy& operator=(const FakeProxy&) = delete;

  // False when the listening socket could not be set up.
  bool ok() const { return server_->ok(); }
  std::uint16_t port() const { return server_->port(); }
  // "127.0.0.1:<port>", the form --proxy takes.
  std::string HostPort() const { return server_->HostPort(); }
  // "http://127.0.0.1:<port>", the form http_proxy takes.
  std::string Url() const { return server_->BaseUrl(); }

  // Every request received so far, in the order they were relayed.
  std::vector<ProxiedRequest> Requests() const;
  std::size_t RequestCount() const;
  // The request lines alone.
  std::vector<std::string> RequestLines() const;
  // Client connections accepted so far.
  std::size_t ConnectionCount() const { return server_->ConnectionCount(); }

 private:
  ResponseScript Relay(const HttpRequest& request);
  void SetLogged(std::size_t index, bool forwarded, int status);

  loopback_socket::Wake wake_;             // raised when the proxy stops
  std::atomic<std::uint16_t> ownPort_{0};  // a request naming it would wait on itself
  mutable std::mutex mutex_;
  std::vector<ProxiedRequest> log_;
  std::unique_ptr<LoopbackServer> server_;
};

}  // namespace dalvex::testing_support
