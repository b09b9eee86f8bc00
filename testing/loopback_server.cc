/*
 * Runs a loopback HTTP server for tests. The constructor sets up a wake object and a listening
 * socket, then starts an accept thread that gives each accepted connection its own thread. Each
 * connection thread buffers bytes until a whole request is in, parses and logs it, calls the
 * handler under handlerMutex_, and plays back the returned script. mutex_ guards the request log,
 * the counters, the answering time, the thread list and the stop flag. Shutdown sets the flag,
 * raises the wake so every blocking wait returns, and joins the accept thread before the
 * connection threads, so the thread list no longer grows once it is taken.
 */
#include "testing/loopback_server.h"

#include <chrono>
#include <cstring>

#include "platform/winhttp/header_block.h"

namespace dalvex::testing_support {
namespace {

// A request head larger than this is not a request we want to serve.
constexpr std::size_t kMaxHeadBytes = 1 << 20;

// Slides a window of the needle's length along the haystack and compares each window with
// HeaderNameEquals, so "gzip, Chunked" matches "chunked".
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (platform::winhttp::HeaderNameEquals(haystack.substr(i, needle.size()), needle)) return true;
  }
  return false;
}

// Only spaces and tabs are trimmed; CR and LF are left in place.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses the request head (request line and header lines, without the final
// empty line) into `request`.
void ParseHead(std::string_view head, HttpRequest& request) {
  // With no CRLF, lineEnd is npos, so the whole head is the request line and there are no header
  // lines.
  std::size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  // The target is everything between the first and the last blank, so a
  // target that a client failed to escape still shows its blanks here.
  std::size_t firstBlank = requestLine.find(' ');
  std::size_t lastBlank = requestLine.rfind(' ');
  // No blank gives a method alone, and one blank gives a method and a target with no version.
  // Example: in "POST /a b?x=1 HTTP/1.1" the blanks are at 4 and 13, so the target is substr(5,
  // 8), which is "/a b?x=1".
  if (firstBlank == std::string_view::npos) {
    request.method = std::string(requestLine);
  } else if (lastBlank == firstBlank) {
    request.method = std::string(requestLine.substr(0, firstBlank));
    request.target = std::string(requestLine.substr(firstBlank + 1));
  } else {
    request.method = std::string(requestLine.substr(0, firstBlank));
    request.target = std::string(requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1));
    request.version = std::string(requestLine.substr(lastBlank + 1));
  }
  if (lineEnd == std::string_view::npos) return;
  std::string_view rest = head.substr(lineEnd + 2);
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    // A final line without CRLF empties rest, which ends the loop after this line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (line.empty()) continue;
    std::size_t colon = line.find(':');
    // A line without a colon is kept as a name with an empty value, so HeaderCount still counts
    // it.
    if (colon == std::string_view::npos) {
      request.headers.emplace_back(std::string(line), std::string());
    } else {
      // The name is kept untrimmed; only the value loses its outer blanks.
      request.headers.emplace_back(std::string(line.substr(0, colon)),
                                   std::string(TrimBlanks(line.substr(colon + 1))));
    }
  }
}

// kNeedMore makes the caller read more and retry; kBad makes the caller drop the connection
// without an answer.
enum class BodyState { kComplete, kNeedMore, kBad };

// Decodes a chunked body starting at `data`; on completion sets `consumed` to
// the bytes it spans (trailer included).
BodyState DecodeChunked(std::string_view data, std::string& body, std::size_t& consumed) {
  std::size_t pos = 0;
  body.clear();
  for (;;) {
    std::size_t lineEnd = data.find("\r\n", pos);
    if (lineEnd == std::string_view::npos) {
      // A size line still without CRLF after 1024 bytes is rejected rather than buffered further.
      return data.size() - pos > 1024 ? BodyState::kBad : BodyState::kNeedMore;
    }
    std::string_view sizeText = data.substr(pos, lineEnd - pos);
    std::size_t semicolon = sizeText.find(';');
    // Chunk extensions after ';' are dropped: "A;ext=1" reads as "A". If there is no ';', the
    // whole line is used.
    sizeText = TrimBlanks(sizeText.substr(0, semicolon));
    // At most 15 hex digits keeps size below 16^15, so size * 16 and size + 2 cannot overflow a
    // 64-bit size_t.
    if (sizeText.empty() || sizeText.size() > 15) return BodyState::kBad;
    std::size_t size = 0;
    for (char c : sizeText) {
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return BodyState::kBad;
      }
      // Example: "11" gives 1 * 16 + 1 = 17, and "A" gives 10.
      size = size * 16 + static_cast<std::size_t>(digit);
    }
    pos = lineEnd + 2;
    // Trailer lines are skipped, not stored, but `consumed` covers them so they stay in the
    // request's raw bytes.
    if (size == 0) {
      // Trailer lines up to the empty line.
      for (;;) {
        std::size_t end = data.find("\r\n", pos);
        if (end == std::string_view::npos) return BodyState::kNeedMore;
        bool emptyLine = end == pos;
        pos = end + 2;
        if (emptyLine) {
          consumed = pos;
          return BodyState::kComplete;
        }
      }
    }
    // Both the chunk's data and the two bytes that close it must already be buffered. Example:
    // with "3\r\n" read and nothing after it, 0 < 5 returns kNeedMore.
    if (data.size() - pos < size + 2) return BodyState::kNeedMore;
    body.append(data.substr(pos, size));
    pos += size + 2;
  }
}

}  // namespace

// Returns the first match only; HeaderCount reveals duplicates.
std::optional<std::string> HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (platform::winhttp::HeaderNameEquals(key, name)) return value;
  }
  return std::nullopt;
}

std::size_t HttpRequest::HeaderCount(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& header : headers) {
    if (platform::winhttp::HeaderNameEquals(header.first, name)) ++count;
  }
  return count;
}

// Send, Pause and Close each build one step and set only the field their kind uses.
ResponseStep Send(std::string bytes) {
  ResponseStep step;
  step.kind = ResponseStep::Kind::kSend;
  step.bytes = std::move(bytes);
  return step;
}

ResponseStep Pause(int milliseconds) {
  ResponseStep step;
  step.kind = ResponseStep::Kind::kPause;
  step.milliseconds = milliseconds;
  return step;
}

ResponseStep Close() {
  ResponseStep step;
  step.kind = ResponseStep::Kind::kClose;
  return step;
}

// Content-Length is always appended after the given headers. A header list that carries its own
// length yields two such lines.
std::string ResponseBytes(int status, std::string_view reason, const HeaderList& headers,
                          std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

ResponseScript SimpleResponse(int status, std::string_view reason, const HeaderList& headers,
                              std::string_view body) {
  return {Send(ResponseBytes(status, reason, headers, body))};
}

ResponseScript OkResponse(std::string_view body) { return SimpleResponse(200, "OK", {}, body); }

// Sizes are lowercase hex without leading zeros: 17 becomes "1" and then "11" as digits are
// inserted at the front.
std::string ChunkedBody(const std::vector<std::string>& pieces) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const auto& piece : pieces) {
    if (piece.empty()) continue;  // an empty chunk would end the body
    std::string size;
    for (std::size_t n = piece.size(); n > 0; n /= 16) size.insert(size.begin(), kHex[n % 16]);
    out += size + "\r\n" + piece + "\r\n";
  }
  out += "0\r\n\r\n";
  return out;
}

// If the wake or the listening socket cannot be made, no thread starts and listening_ stays
// kNoSocket, so ok() reports false.
LoopbackServer::LoopbackServer(RequestHandler handler) : handler_(std::move(handler)) {
  if (!loopback_socket::MakeWake(wake_)) return;
  listening_ = loopback_socket::ListenOnLoopback(port_);
  if (listening_ == loopback_socket::kNoSocket) return;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // The wake is raised after stopping_ is set, so any thread woken by it that checks Stopping()
  // sees true.
  loopback_socket::RaiseWake(wake_);
  if (acceptThread_.joinable()) acceptThread_.join();
  // The threads are joined outside the lock because connection threads take mutex_ to log
  // requests; joining under the lock could deadlock.
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.swap(connectionThreads_);
  }
  for (auto& thread : threads) thread.join();
  // The listening socket and the wake are closed only after every thread that waits on them has
  // ended.
  loopback_socket::Close(listening_);
  loopback_socket::CloseWake(wake_);
}

std::string LoopbackServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LoopbackServer::BaseUrl() const { return "http://" + HostPort(); }

std::vector<HttpRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

std::chrono::duration<double> LoopbackServer::AnsweringTime() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answering_;
}

std::size_t LoopbackServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

// Returns false if the time runs out first. The predicate covers spurious wake-ups, and
// ServeConnection notifies after each logged request.
bool LoopbackServer::WaitForRequests(std::size_t count, int timeoutMilliseconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                  [&] { return requests_.size() >= count; });
}

bool LoopbackServer::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void LoopbackServer::AcceptLoop() {
  for (;;) {
    const loopback_socket::WaitResult result =
        loopback_socket::WaitFor(listening_, false, wake_, -1);
    // Any result other than kReady, such as the wake being raised, ends the accept loop.
    if (result != loopback_socket::WaitResult::kReady) return;
    loopback_socket::Socket socket = loopback_socket::Accept(listening_);
    // A failed accept is skipped and the loop waits again.
    if (socket == loopback_socket::kNoSocket) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // stopping_ is checked under the same lock the destructor uses to take the thread list, so a
    // late connection is closed instead of getting a thread nobody would join.
    if (stopping_) {
      loopback_socket::Close(socket);
      return;
    }
    // Connection numbers start at 1.
    std::size_t number = ++connections_;
    connectionThreads_.emplace_back([this, socket, number] { ServeConnection(socket, number); });
  }
}

void LoopbackServer::ServeConnection(loopback_socket::Socket fd, std::size_t connectionNumber) {
  std::string pending;
  bool open = true;
  while (open) {
    // Gather one complete request.
    std::size_t headEnd = pending.find("\r\n\r\n");
    HttpRequest request;
    std::size_t consumed = 0;
    bool complete = false;
    if (headEnd != std::string::npos) {
      ParseHead(std::string_view(pending).substr(0, headEnd), request);
      std::size_t bodyStart = headEnd + 4;
      std::optional<std::string> transferEncoding = request.Header("Transfer-Encoding");
      std::optional<std::string> contentLength = request.Header("Content-Length");
      // Chunked coding takes precedence over Content-Length when both are present.
      if (transferEncoding && ContainsIgnoringCase(*transferEncoding, "chunked")) {
        std::size_t bodyBytes = 0;
        BodyState state =
            DecodeChunked(std::string_view(pending).substr(bodyStart), request.body, bodyBytes);
        if (state == BodyState::kBad) break;
        if (state == BodyState::kComplete) {
          consumed = bodyStart + bodyBytes;
          complete = true;
        }
      } else if (contentLength) {
        std::size_t length = 0;
        // Only 1 to 15 decimal digits are accepted; any other character invalidates the value and
        // drops the connection.
        bool valid = !contentLength->empty() && contentLength->size() < 16;
        for (char c : *contentLength) {
          if (c < '0' || c > '9') valid = false;
          if (valid) length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        if (!valid) break;
        if (pending.size() - bodyStart >= length) {
          request.body = pending.substr(bodyStart, length);
          consumed = bodyStart + length;
          complete = true;
        }
      } else {
        consumed = bodyStart;
        complete = true;
      }
    } else if (pending.size() > kMaxHeadBytes) {
      break;
    }

    if (complete) {
      const auto arrived = std::chrono::steady_clock::now();
      request.arrived = arrived;
      // raw and the erase take exactly `consumed` bytes, so a pipelined next request stays in
      // pending.
      request.raw = pending.substr(0, consumed);
      request.connection = connectionNumber;
      pending.erase(0, consumed);
      bool closeAfter = false;
      if (auto connection = request.Header("Connection")) {
        closeAfter = ContainsIgnoringCase(*connection, "close");
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The request is logged before the handler runs, so WaitForRequests sees it even while its
        // script is still pausing.
        requests_.push_back(request);
      }
      requestArrived_.notify_all();
      ResponseScript script;
      {
        // Handler calls are serialised across connections. RunScript runs outside this lock, so
        // one connection's pause does not block another connection's handler.
        std::lock_guard<std::mutex> lock(handlerMutex_);
        if (handler_) script = handler_(request);
      }
      const bool keepOpen = RunScript(fd, script);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Answering time runs from arrival until RunScript returns: handler work, pauses and
        // sending.
        answering_ += std::chrono::steady_clock::now() - arrived;
      }
      if (!keepOpen || closeAfter) break;
      // The loop continues without reading because pending may already hold the next request.
      continue;
    }

    // Need more bytes.
    const loopback_socket::WaitResult result = loopback_socket::WaitFor(fd, false, wake_, -1);
    if (result != loopback_socket::WaitResult::kReady) break;
    char buffer[16384];
    const long n = loopback_socket::Receive(fd, buffer, sizeof buffer);
    if (n > 0) {
      pending.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || n == -2) {
      open = false;
    }
  }
  // Reached on every exit path, including bad input, so no connection ends without being closed.
  loopback_socket::ShutdownAndClose(fd);
}

// Plays the script on the connection. False when the connection is to be
// closed: the script closed it, the peer went away, or the server stops.
bool LoopbackServer::RunScript(loopback_socket::Socket fd, const ResponseScript& script) {
  for (const ResponseStep& step : script) {
    switch (step.kind) {
      case ResponseStep::Kind::kSend: {
        std::size_t sent = 0;
        while (sent < step.bytes.size()) {
          // SendSome may write only part of the bytes. On -1 it waits for the socket to become
          // writable and retries; any other non-positive result ends the connection.
          const long n =
              loopback_socket::SendSome(fd, step.bytes.data() + sent, step.bytes.size() - sent);
          if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
          }
          if (n == -1) {
            if (loopback_socket::WaitFor(fd, true, wake_, -1) !=
                loopback_socket::WaitResult::kReady) {
              return false;
            }
            continue;
          }
          return false;
        }
        break;
      }
      // The pause is a timed WaitFor on the wake alone, so raising the wake cuts it short.
      case ResponseStep::Kind::kPause: {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(step.milliseconds);
        for (;;) {
          // Rounded up: a pause never ends before its time.
          auto left = std::chrono::ceil<std::chrono::milliseconds>(
              deadline - std::chrono::steady_clock::now());
          if (left.count() <= 0) break;
          const loopback_socket::WaitResult result = loopback_socket::WaitFor(
              loopback_socket::kNoSocket, false, wake_, static_cast<int>(left.count()));
          // Only kWoken ends the pause early; other results loop and recompute the time left.
          if (result == loopback_socket::WaitResult::kWoken) return false;
        }
        break;
      }
      case ResponseStep::Kind::kClose:
        return false;
    }
  }
  // Even a fully played script closes the connection once the server is stopping.
  return !Stopping();
}

}  // namespace dalvex::testing_support
