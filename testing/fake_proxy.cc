#include "testing/fake_proxy.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <string_view>
#include <utility>

#include "platform/winhttp/header_block.h"

namespace dalvex::testing_support {
namespace {

using platform::winhttp::HeaderNameEquals;
using platform::winhttp::TrimBlanks;

// An origin's answer larger than this is cut off and the connection closed.
constexpr std::size_t kMaxAnswerBytes = std::size_t{128} << 20;

// Headers that belong to one connection, not to the request or the answer.
constexpr std::string_view kHopByHop[] = {"Connection", "Keep-Alive", "Proxy-Connection",   "TE",
                                          "Trailer",    "Upgrade",    "Proxy-Authorization"};

bool IsHopByHop(std::string_view name) {
  for (std::string_view hop : kHopByHop) {
    if (HeaderNameEquals(name, hop)) return true;
  }
  return false;
}

// A non-blocking connection to 127.0.0.1:`port`, or kNoSocket.
loopback_socket::Socket ConnectToLoopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
#ifdef _WIN32
  // Winsock is started: the proxy's own listening socket needed it.
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return loopback_socket::kNoSocket;
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(s);
    return loopback_socket::kNoSocket;
  }
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
  return static_cast<loopback_socket::Socket>(s);
#else
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return loopback_socket::kNoSocket;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return loopback_socket::kNoSocket;
  }
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return fd;
#endif
}

// Reads the origin part of an absolute "http://host[:port][/path]" target:
// false unless the host is on loopback and the port is a port. `path` is the
// origin-form target ("/" when the URL has none; a fragment dropped).
bool LoopbackOrigin(std::string_view target, std::uint16_t& port, std::string& path) {
  constexpr std::string_view kScheme = "http://";
  if (target.size() < kScheme.size() || !HeaderNameEquals(target.substr(0, 7), kScheme)) {
    return false;
  }
  target.remove_prefix(kScheme.size());
  const std::size_t authorityEnd = target.find_first_of("/?#");
  const std::string_view authority = target.substr(0, authorityEnd);
  std::string_view rest =
      authorityEnd == std::string_view::npos ? std::string_view() : target.substr(authorityEnd);
  rest = rest.substr(0, rest.find('#'));

  const std::size_t colon = authority.rfind(':');
  const std::string_view host = authority.substr(0, colon);
  if (host != "127.0.0.1" && !HeaderNameEquals(host, "localhost")) return false;
  unsigned long number = 80;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number < 1 || number > 65535) return false;
  }
  port = static_cast<std::uint16_t>(number);
  path = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
  return true;
}

// The request as the origin gets it: origin-form target, the client's
// headers but the hop-by-hop ones and those the Connection header names,
// the body with its length stated, and "Connection: close".
std::string ForwardedRequest(const HttpRequest& request, const std::string& path,
                             std::uint16_t port) {
  std::vector<std::string> connectionNamed;
  for (const auto& [name, value] : request.headers) {
    if (!HeaderNameEquals(name, "Connection")) continue;
    std::string_view tokens = value;
    while (!tokens.empty()) {
      const std::size_t comma = tokens.find(',');
      const std::string_view token = TrimBlanks(tokens.substr(0, comma));
      if (!token.empty()) connectionNamed.emplace_back(token);
      tokens = comma == std::string_view::npos ? std::string_view() : tokens.substr(comma + 1);
    }
  }
  const auto dropped = [&](std::string_view name) {
    if (IsHopByHop(name) || HeaderNameEquals(name, "Content-Length") ||
        HeaderNameEquals(name, "Transfer-Encoding")) {
      return true;
    }
    for (const std::string& named : connectionNamed) {
      if (HeaderNameEquals(name, named)) return true;
    }
    return false;
  };

  std::string out = request.method + " " + path + " " +
                    (request.version.empty() ? std::string("HTTP/1.1") : request.version) + "\r\n";
  if (!request.Header("Host")) out += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const auto& [name, value] : request.headers) {
    if (!dropped(name)) out += name + ": " + value + "\r\n";
  }
  if (!request.body.empty() || request.Header("Content-Length") ||
      request.Header("Transfer-Encoding")) {
    out += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  out += "Connection: close\r\n\r\n";
  out += request.body;
  return out;
}

// What is known of an answer's end from the bytes so far.
struct AnswerShape {
  bool headComplete = false;
  int status = 0;             // from the status line, 0 when there is none
  std::size_t bodyStart = 0;  // after the empty line, when the head is complete
  bool lengthKnown = false;   // Content-Length, or an answer that has no body
  std::size_t wholeSize = 0;  // head and body, when the length is known
};

AnswerShape ShapeOf(std::string_view bytes, bool headRequest) {
  AnswerShape shape;
  const std::size_t headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return shape;
  shape.headComplete = true;
  shape.bodyStart = headEnd + 4;
  const std::string_view head = bytes.substr(0, headEnd + 2);
  // "HTTP/1.x NNN ..."
  if (head.size() < 12 || head.substr(0, 7) != "HTTP/1." || head[8] != ' ') return shape;
  int status = 0;
  for (std::size_t i = 9; i < 12; ++i) {
    if (head[i] < '0' || head[i] > '9') return shape;
    status = status * 10 + (head[i] - '0');
  }
  shape.status = status;
  // An interim answer is followed by another: left to the close.
  if (status < 200) return shape;
  if (headRequest || status == 204 || status == 304) {
    shape.lengthKnown = true;
    shape.wholeSize = shape.bodyStart;
    return shape;
  }
  std::size_t lengths = 0;
  std::size_t length = 0;
  for (std::size_t pos = head.find("\r\n") + 2; pos < head.size();) {
    const std::size_t end = head.find("\r\n", pos);
    const std::string_view line = head.substr(pos, end - pos);
    pos = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (HeaderNameEquals(name, "Transfer-Encoding")) return shape;
    if (!HeaderNameEquals(name, "Content-Length")) continue;
    if (value.empty() || value.size() > 15) return shape;
    length = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return shape;
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    ++lengths;
  }
  if (lengths != 1) return shape;
  shape.lengthKnown = true;
  shape.wholeSize = shape.bodyStart + length;
  return shape;
}

// `bytes` (a complete head, then whatever came of the body) with the
// connection's own headers replaced by "Connection: close".
std::string WithConnectionClose(std::string_view bytes, std::size_t bodyStart) {
  const std::string_view head = bytes.substr(0, bodyStart - 2);  // every line with its CRLF
  std::size_t pos = head.find("\r\n") + 2;
  std::string out(head.substr(0, pos));
  while (pos < head.size()) {
    const std::size_t end = head.find("\r\n", pos) + 2;
    const std::string_view line = head.substr(pos, end - pos);
    pos = end;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IsHopByHop(TrimBlanks(line.substr(0, colon)))) continue;
    out += line;
  }
  out += "Connection: close\r\n\r\n";
  out += bytes.substr(bodyStart);
  return out;
}

ResponseScript Refusal(std::string_view why) {
  return {Send(ResponseBytes(502, "Bad Gateway",
                             {{"Content-Type", "text/plain"}, {"Connection", "close"}},
                             std::string(why) + "\n")),
          Close()};
}

enum class Transfer { kDone, kStopped };

Transfer SendAll(loopback_socket::Socket socket, std::string_view bytes,
                 const loopback_socket::Wake& wake) {
  while (!bytes.empty()) {
    const long n = loopback_socket::SendSome(socket, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == -1) {
      const auto waited = loopback_socket::WaitFor(socket, true, wake, -1);
      if (waited == loopback_socket::WaitResult::kWoken) return Transfer::kStopped;
      if (waited != loopback_socket::WaitResult::kReady) return Transfer::kDone;
    } else {
      return Transfer::kDone;  // the origin went away: its answer, if any, tells
    }
  }
  return Transfer::kDone;
}

// Reads the origin's answer until it is whole by its stated length, the
// origin closes or fails, or the proxy stops.
Transfer ReadAnswer(loopback_socket::Socket socket, bool headRequest,
                    const loopback_socket::Wake& wake, std::string& answer) {
  char buffer[16384];
  for (;;) {
    const AnswerShape shape = ShapeOf(answer, headRequest);
    if (shape.lengthKnown && answer.size() >= shape.wholeSize) return Transfer::kDone;
    if (answer.size() > kMaxAnswerBytes) return Transfer::kDone;
    const auto waited = loopback_socket::WaitFor(socket, false, wake, -1);
    if (waited == loopback_socket::WaitResult::kWoken) return Transfer::kStopped;
    if (waited != loopback_socket::WaitResult::kReady) return Transfer::kDone;
    const long n = loopback_socket::Receive(socket, buffer, sizeof buffer);
    if (n > 0) {
      answer.append(buffer, static_cast<std::size_t>(n));
    } else if (n != -1) {
      return Transfer::kDone;  // closed or failed
    }
  }
}

}  // namespace

FakeProxy::FakeProxy() {
  loopback_socket::MakeWake(wake_);
  server_ = std::make_unique<LoopbackServer>(
      [this](const HttpRequest& request) { return Relay(request); });
  ownPort_.store(server_->port());
}

FakeProxy::~FakeProxy() {
  // First cut short any wait on an origin, then stop the server's threads.
  loopback_socket::RaiseWake(wake_);
  server_.reset();
  loopback_socket::CloseWake(wake_);
}

std::vector<ProxiedRequest> FakeProxy::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::size_t FakeProxy::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.size();
}

std::vector<std::string> FakeProxy::RequestLines() const {
  std::vector<std::string> lines;
  for (const ProxiedRequest& request : Requests()) lines.push_back(request.requestLine);
  return lines;
}

void FakeProxy::SetLogged(std::size_t index, bool forwarded, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_[index].forwarded = forwarded;
  log_[index].status = status;
}

ResponseScript FakeProxy::Relay(const HttpRequest& request) {
  ProxiedRequest logged;
  logged.requestLine = request.raw.substr(0, request.raw.find("\r\n"));
  std::uint16_t port = 0;
  std::string path;
  const bool served = request.method != "CONNECT" && LoopbackOrigin(request.target, port, path) &&
                      port != ownPort_.load();
  if (served) {
    logged.originPort = port;
    logged.originTarget = path;
  }
  std::size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    index = log_.size();
    log_.push_back(logged);
  }
  if (!served) {
    SetLogged(index, false, 502);
    return Refusal("the proxy serves http:// URLs on 127.0.0.1 only");
  }

  const loopback_socket::Socket origin = ConnectToLoopback(port);
  if (origin == loopback_socket::kNoSocket) {
    SetLogged(index, false, 502);
    return Refusal("no origin server at 127.0.0.1:" + std::to_string(port));
  }
  std::string answer;
  Transfer transfer = SendAll(origin, ForwardedRequest(request, path, port), wake_);
  if (transfer == Transfer::kDone) {
    transfer = ReadAnswer(origin, request.method == "HEAD", wake_, answer);
  }
  loopback_socket::ShutdownAndClose(origin);
  const AnswerShape shape = ShapeOf(answer, request.method == "HEAD");
  SetLogged(index, true, shape.status);
  if (transfer == Transfer::kStopped) return {Close()};

  if (shape.lengthKnown && answer.size() >= shape.wholeSize) {
    // Whole: the client's connection can carry its next request.
    answer.resize(shape.wholeSize);
    return {Send(std::move(answer))};
  }
  // Cut short, delimited by the close or unreadable: as it came, then the
  // close, which the head announces when there is one.
  if (shape.headComplete) answer = WithConnectionClose(answer, shape.bodyStart);
  ResponseScript script;
  if (!answer.empty()) script.push_back(Send(std::move(answer)));
  script.push_back(Close());
  return script;
}

}  // namespace dalvex::testing_support
