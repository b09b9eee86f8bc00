/*
 * Runs a loopback HTTP server that answers fund-data requests as the fake service would, except
 * those the chosen case aims at. The constructor builds the fund and its list, opens the listening
 * socket and starts AcceptLoop, which gives each accepted connection a thread running
 * ServeConnection. That thread parses request heads, logs them, and turns each into Steps through
 * Answer (Aimed, then Misbehave or the normal answer), which Play and SendAll put on the wire. The
 * log and counters share mutex_, and sent bytes use an atomic. One wake cuts short every wait, so
 * the destructor raises it before joining any thread.
 */
#include "testing/hostile_service.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string_view>

namespace dalvex::testing_support {
namespace {

namespace socket_ops = loopback_socket;

// A request head larger than this ends the connection.
constexpr std::size_t kMaxHeadBytes = 64 << 10;
// Real pages of 20 rows that the fund's days fill: 60 / 20 = 3. PageBody wraps higher page numbers
// onto these.
constexpr int kRealPages = HostileService::kFundDays / 20;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The request line and header lines of `head` (without the empty line).
HttpRequest ParseRequestHead(std::string_view head) {
  HttpRequest request;
  // The head arrives without its closing blank line, so the blank line is put back to give the
  // bytes as received.
  request.raw = std::string(head) + "\r\n\r\n";
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // The method runs to the first space and the version follows the last one. For "GET /x
  // HTTP/1.1", first is 3 and last is 6, so the target is "/x". A line with one space has no
  // version, and a line with none is all method.
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  request.method = std::string(line.substr(0, first));
  if (first != std::string_view::npos && last > first) {
    request.target = std::string(line.substr(first + 1, last - first - 1));
    request.version = std::string(line.substr(last + 1));
  } else if (first != std::string_view::npos) {
    request.target = std::string(line.substr(first + 1));
  }
  // Header lines start after the request line's CRLF; a head with no CRLF has none.
  std::string_view rest = lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view header = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    // A line without a colon becomes a header name with an empty value.
    const std::size_t colon = header.find(':');
    request.headers.emplace_back(std::string(header.substr(0, colon)),
                                 colon == std::string_view::npos
                                     ? std::string()
                                     : std::string(TrimBlanks(header.substr(colon + 1))));
  }
  return request;
}

// Puts the status line first, then `extraLine` when given, then `headers`. It always ends with
// Content-Length and the blank line, and that length need not match what is sent after it.
std::string Head(int status, std::string_view reason, const HeaderList& headers,
                 std::uint64_t contentLength, const std::string& extraLine = "") {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  if (!extraLine.empty()) out += extraLine + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  return out + "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// The page a request asks for: the table's "page", the history's "pageIndex";
// the fund list and anything else is page 1.
int RequestedPage(const std::string& target) {
  const std::string path = PathOf(target);
  if (path == "/f10/lsjz") return HistoryPageIndex(target);
  if (path != "/f10/F10DataApi.aspx") return 1;
  // atoi gives 0 for a missing or non-numeric page, and anything below 1 counts as page 1.
  const int page = std::atoi(QueryValue(target, "page").c_str());
  return page < 1 ? 1 : page;
}

// The page count a pages case announces, as text.
std::string AnnouncedCount(HostileCase hostileCase, bool history) {
  switch (hostileCase) {
    case HostileCase::kPagesInt32Max:
      return "2147483647";
    case HostileCase::kPagesNegative:
      return "-5";
    case HostileCase::kPagesTwentyDigits:
      return "99999999999999999999";
    default:
      break;
  }
  return history ? "1999980" : "99999";  // 99,999 pages of 20 rows
}

// `text` with the value after `key` (up to the next `end`) replaced.
std::string ReplaceField(std::string text, const std::string& key, char end,
                         const std::string& value) {
  // Searches from the end, so the last `key` is the one changed. Key ",pages:", end ',' and value
  // "99999" turn "...,pages:3,curpage:1};" into "...,pages:99999,curpage:1};". A missing key, or
  // no `end` after it, leaves `text` unchanged.
  const std::size_t at = text.rfind(key);
  if (at == std::string::npos) return text;
  const std::size_t from = at + key.size();
  const std::size_t to = text.find(end, from);
  if (to == std::string::npos) return text;
  return text.replace(from, to - from, value);
}

std::string GarbageBytes(std::size_t size) {
  // A fixed seed makes every call of one size return the same bytes.
  std::mt19937 random(13);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  if (!out.empty()) out[0] = '\0';  // a NUL at the very start, whatever the seed gives
  return out;
}

}  // namespace

std::vector<HostileCase> AllHostileCases() {
  return {HostileCase::kTrickle,           HostileCase::kStallAfterHeaders,
          HostileCase::kResetMidBody,      HostileCase::kRedirectLoop,
          HostileCase::kHugeBody,          HostileCase::kHugeHeaderLine,
          HostileCase::kPagesInt32Max,     HostileCase::kPagesNegative,
          HostileCase::kPagesTwentyDigits, HostileCase::kEmptyPagesWithoutEnd,
          HostileCase::kBinaryGarbage,     HostileCase::kHttp09,
          HostileCase::kNotHttpStatusLine};
}

const char* HostileCaseName(HostileCase hostileCase) {
  switch (hostileCase) {
    case HostileCase::kTrickle:
      return "Trickle";
    case HostileCase::kStallAfterHeaders:
      return "StallAfterHeaders";
    case HostileCase::kResetMidBody:
      return "ResetMidBody";
    case HostileCase::kRedirectLoop:
      return "RedirectLoop";
    case HostileCase::kHugeBody:
      return "HugeBody";
    case HostileCase::kHugeHeaderLine:
      return "HugeHeaderLine";
    case HostileCase::kPagesInt32Max:
      return "PagesInt32Max";
    case HostileCase::kPagesNegative:
      return "PagesNegative";
    case HostileCase::kPagesTwentyDigits:
      return "PagesTwentyDigits";
    case HostileCase::kEmptyPagesWithoutEnd:
      return "EmptyPagesWithoutEnd";
    case HostileCase::kBinaryGarbage:
      return "BinaryGarbage";
    case HostileCase::kHttp09:
      return "Http09";
    case HostileCase::kNotHttpStatusLine:
      return "NotHttpStatusLine";
  }
  // Reached only by a value outside the enum.
  return "Unknown";
}

HostileService::HostileService(HostileCase hostileCase, HostileOptions options)
    : case_(hostileCase), options_(options) {
  // One fund over kFundDays trading days; every well-behaved answer and every pages case is built
  // from it.
  data_.AddFund(MakeFund(kFundCode, "华夏成长混合", "混合型-灵活",
                         MakeTradingDays(kFundDays, 2020, 9, 24, 17)));
  fakeOptions_.shape = options_.shape;
  // Without the data script when the history is targeted, so a query falls through to the history
  // pages.
  fakeOptions_.serveDataScript = options_.target != HostileTarget::kHistoryPages;
  // Made once and handed to every well-behaved answer.
  fundList_ = data_.FundListScript(2'000);
  // If the wake or the listening socket cannot be made, no thread starts and ok() reports false.
  if (!socket_ops::MakeWake(wake_)) return;
  listening_ = socket_ops::ListenOnLoopback(port_);
  if (listening_ == socket_ops::kNoSocket) return;
  // Started last, once every field the thread reads is set.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HostileService::~HostileService() {
  {
    // Set under the lock that AcceptLoop checks it under, so no connection thread is added
    // afterwards.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Raising the wake ends every blocking WaitFor: the accept wait, reads, pauses (an hour's stall
  // included) and sends blocked on a full buffer.
  socket_ops::RaiseWake(wake_);
  // Joined before threads_ is taken, so no connection thread can appear after the swap.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out under the lock and joined outside it, since connection threads take the same
    // lock.
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
  socket_ops::Close(listening_);
  socket_ops::CloseWake(wake_);
}

std::string HostileService::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<HttpRequest> HostileService::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> HostileService::RequestTargets() const {
  std::vector<std::string> targets;
  for (const HttpRequest& request : Requests()) targets.push_back(request.target);
  return targets;
}

std::size_t HostileService::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

std::size_t HostileService::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

std::size_t HostileService::HostileAnswerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hostileAnswers_;
}

void HostileService::AcceptLoop() {
  for (;;) {
    // An endless wait on the listening socket that also returns on the wake; anything but
    // readiness ends the loop.
    const socket_ops::WaitResult ready = socket_ops::WaitFor(listening_, false, wake_, -1);
    if (ready != socket_ops::WaitResult::kReady) return;
    const socket_ops::Socket socket = socket_ops::Accept(listening_);
    if (socket == socket_ops::kNoSocket) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      socket_ops::Close(socket);
      return;
    }
    // Connections are numbered from 1 in accept order, and each request records its number.
    const std::size_t number = ++connections_;
    threads_.emplace_back([this, socket, number] { ServeConnection(socket, number); });
  }
}

void HostileService::ServeConnection(socket_ops::Socket socket, std::size_t number) {
  // Bytes received but not yet parsed; when a client sends several heads at once, the later ones
  // wait here.
  std::string pending;
  for (;;) {
    const std::size_t headEnd = pending.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      // With no blank line yet, more than kMaxHeadBytes buffered ends the connection.
      if (pending.size() > kMaxHeadBytes) break;
      if (socket_ops::WaitFor(socket, false, wake_, -1) != socket_ops::WaitResult::kReady) break;
      char buffer[16384];
      const long n = socket_ops::Receive(socket, buffer, sizeof buffer);
      // 0 is the peer closing and -2 a failure; any other non-positive result reads again.
      if (n == 0 || n == -2) break;
      if (n > 0) pending.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // Requests carry no body here (the query only GETs), so the head is all.
    HttpRequest request = ParseRequestHead(std::string_view(pending).substr(0, headEnd));
    // Only this head and its blank line leave the buffer; later bytes stay for the next turn.
    pending.erase(0, headEnd + 4);
    request.connection = number;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    const std::optional<std::string> connection = request.Header("Connection");
    // Keep-alive only for HTTP/1.1 with no "close" in a Connection header; an HTTP/1.0 request
    // gets one answer.
    const bool closeAfter = request.version != "HTTP/1.1" ||
                            (connection && connection->find("close") != std::string::npos);
    const Played played = Play(socket, Answer(request));
    // After a reset the socket is already closed and must not be closed again.
    if (played == Played::kClosed) return;
    // Otherwise the next request is awaited on the same connection.
    if (played == Played::kClose || closeAfter) break;
  }
  socket_ops::ShutdownAndClose(socket);
}

bool HostileService::Aimed(const HttpRequest& request) {
  const std::string path = PathOf(request.target);
  bool aimed = false;
  switch (options_.target) {
    case HostileTarget::kTablePages:
      aimed = path == "/f10/F10DataApi.aspx";
      break;
    case HostileTarget::kHistoryPages: {
      // Only a Referer naming this fund's page makes a history request aimed, so a request the
      // history refuses gets the normal refusal.
      const std::optional<std::string> referer = request.Header("Referer");
      aimed = path == "/f10/lsjz" && referer &&
              RefererNamesFundPage(*referer, QueryValue(request.target, "fundCode"));
      break;
    }
    case HostileTarget::kFundList:
      aimed = path == "/js/fundcode_search.js";
      break;
    case HostileTarget::kDataScript:
      aimed = path.rfind("/pingzhongdata/", 0) == 0;
      break;
    case HostileTarget::kEveryRequest:
      aimed = true;
      break;
  }
  const int page = RequestedPage(request.target);
  // The page window is checked before the budget, so requests outside it spend none of `times`.
  if (!aimed || page < options_.firstPage || page > options_.lastPage) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Check and increment share one lock, so all connections together stay within `times`. With
  // times 1 the first aimed request moves the count from 0 to 1 and later ones get false. A
  // negative `times` sets no limit.
  if (options_.times >= 0 && hostileAnswers_ >= static_cast<std::size_t>(options_.times)) {
    return false;
  }
  ++hostileAnswers_;
  return true;
}

std::vector<HostileService::Step> HostileService::Answer(const HttpRequest& request) {
  // The normal answer is always built first, because every case takes its bytes, status or headers
  // from it.
  const FakeAnswer normal = WellBehavedAnswer(data_, fundList_, fakeOptions_, port_, request);
  // An unaimed request gets that answer in one send, and the connection stays open.
  if (!Aimed(request)) return {Step{Step::Kind::kSend, normal.Bytes(), 0, 0}};
  return Misbehave(request, normal);
}

// The body a pages case answers: the rows of the fund's pages over and over
// (or, for empty pages without end, of page 1 only), under a page count or
// TotalCount no real history has.
std::string HostileService::PageBody(const HttpRequest& request, const FakeAnswer& normal) const {
  const std::string& target = request.target;
  const std::string path = PathOf(target);
  const int page = RequestedPage(target);
  const bool empty = case_ == HostileCase::kEmptyPagesWithoutEnd;
  // Outside the empty case, pages wrap onto the 3 real ones: 4 reads page 1, 2000 reads page 2
  // (1999 % 3 is 1), 2147483647 reads page 1. In the empty case every page but 1 reads page
  // 100000, where the fund has no rows.
  const int realPage = empty ? (page == 1 ? 1 : 100'000) : (page - 1) % kRealPages + 1;
  // Only a history answer with a row list is rebuilt; a refused one lacks "LSJZList" and is
  // returned as it is.
  if (path == "/f10/lsjz" && normal.body.find("\"LSJZList\"") != std::string::npos) {
    HttpRequest asked = request;
    asked.target = WithQueryValue(target, "pageIndex", std::to_string(realPage));
    // The real page is fetched again under the wrapped number. Its count and page fields then get
    // the announced count and the page actually asked for.
    std::string body = WellBehavedAnswer(data_, fundList_, fakeOptions_, port_, asked).body;
    body = ReplaceField(body, "\"TotalCount\":", ',', AnnouncedCount(case_, true));
    return ReplaceField(body, "\"PageIndex\":", '}', std::to_string(page));
  }
  // The table likewise: ",pages:" up to its comma, ",curpage:" up to the closing brace.
  if (path == "/f10/F10DataApi.aspx" && normal.body.find(",pages:") != std::string::npos) {
    HttpRequest asked = request;
    asked.target = WithQueryValue(target, "page", std::to_string(realPage));
    std::string body = WellBehavedAnswer(data_, fundList_, fakeOptions_, port_, asked).body;
    body = ReplaceField(body, ",pages:", ',', AnnouncedCount(case_, false));
    return ReplaceField(body, ",curpage:", '}', std::to_string(page));
  }
  return normal.body;  // nothing to count here (the fund list, a moved page)
}

std::vector<HostileService::Step> HostileService::Misbehave(const HttpRequest& request,
                                                            const FakeAnswer& normal) const {
  using Kind = Step::Kind;
  const std::string& body = normal.body;
  // A head announcing the full body length, for the cases that send the body as it is.
  const std::string head = Head(normal.status, normal.reason, normal.headers, body.size());
  switch (case_) {
    case HostileCase::kTrickle: {
      std::vector<Step> steps = {Step{Kind::kSend, head, 0, 0}};
      // A pause comes before each byte, so n body bytes take at least n intervals while the head
      // goes out at once.
      for (char c : body) {
        steps.push_back(Step{Kind::kPause, "", 0, options_.trickleIntervalMilliseconds});
        steps.push_back(Step{Kind::kSend, std::string(1, c), 0, 0});
      }
      return steps;
    }
    case HostileCase::kStallAfterHeaders:
      // The head promises the whole body and none follows. The pause ends early only on the wake,
      // and then the connection closes.
      return {Step{Kind::kSend, head, 0, 0}, Step{Kind::kPause, "", 0, options_.stallMilliseconds},
              Step{Kind::kClose, "", 0, 0}};
    case HostileCase::kResetMidBody:
      // The pause lets the half body reach the client before the reset does.
      return {Step{Kind::kSend, head + body.substr(0, body.size() / 2), 0, 0},
              Step{Kind::kPause, "", 0, 100}, Step{Kind::kReset, "", 0, 0}};
    case HostileCase::kRedirectLoop: {
      // Between the page's address and the same with "loop=1" added.
      const std::string& target = request.target;
      // Appends "loop=1", with '&' when the target has a query, or strips it when the target
      // already ends with it. For "/p?a=1" the answer points to "/p?a=1&loop=1", and that one
      // points back to "/p?a=1".
      const std::string marker = target.find('?') == std::string::npos ? "?loop=1" : "&loop=1";
      const bool marked = target.size() >= marker.size() &&
                          target.compare(target.size() - marker.size(), marker.size(), marker) == 0;
      const std::string next =
          marked ? target.substr(0, target.size() - marker.size()) : target + marker;
      const std::string text = "<h2>Object moved</h2>";
      // The Location is absolute on this service, and the normal headers are not sent with the
      // 302.
      return {Step{Kind::kSend,
                   Head(302, "Found", {{"Location", BaseUrl() + next}}, text.size()) + text}};
    }
    case HostileCase::kHugeBody:
      // The head announces hugeBodyBytes whatever the real length. An empty body would give Play a
      // zero-size pattern, which its buffer loop and modulo cannot take, so "x" is used then.
      return {Step{Kind::kSend, Head(200, "OK", normal.headers, options_.hugeBodyBytes), 0, 0},
              Step{Kind::kSendRepeated, body.empty() ? std::string("x") : body,
                   options_.hugeBodyBytes, 0}};
    case HostileCase::kHugeHeaderLine:
      // The padding line comes right after the status line, ahead of the normal headers, and the
      // body is sent whole.
      return {Step{Kind::kSend,
                   Head(normal.status, normal.reason, normal.headers, body.size(),
                        "X-Padding: " + std::string(options_.headerLineBytes, 'a')) +
                       body,
                   0, 0}};
    case HostileCase::kPagesInt32Max:
    case HostileCase::kPagesNegative:
    case HostileCase::kPagesTwentyDigits:
    case HostileCase::kEmptyPagesWithoutEnd: {
      // The rewritten page gets a head carrying its own new length.
      const std::string page = PageBody(request, normal);
      return {Step{Kind::kSend,
                   Head(normal.status, normal.reason, normal.headers, page.size()) + page}};
    }
    case HostileCase::kBinaryGarbage: {
      // Status 200 and the normal headers, whatever the real status was.
      const std::string garbage = GarbageBytes(options_.garbageBytes);
      return {Step{Kind::kSend, Head(200, "OK", normal.headers, garbage.size()) + garbage, 0, 0}};
    }
    case HostileCase::kHttp09:
      // There is no head, so only the close marks where the body ends.
      return {Step{Kind::kSend, body, 0, 0}, Step{Kind::kClose, "", 0, 0}};
    case HostileCase::kNotHttpStatusLine: {
      // Another protocol's greeting where the status line belongs; the rest
      // is a well-formed answer.
      const std::string answer = Head(normal.status, normal.reason, normal.headers, body.size());
      // The head is cut at the status line's CRLF, and the greeting takes that line's place. The
      // CRLF, the headers and the body follow, then the connection closes.
      return {Step{Kind::kSend, "SSH-2.0-OpenSSH_9.2" + answer.substr(answer.find("\r\n")) + body,
                   0, 0},
              Step{Kind::kClose, "", 0, 0}};
    }
  }
  // Reached only by a case value outside the enum.
  return {Step{Kind::kSend, normal.Bytes(), 0, 0}};
}

HostileService::Played HostileService::Play(socket_ops::Socket socket,
                                            const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::kSend:
        // A failed send ends the connection.
        if (!SendAll(socket, step.bytes.data(), step.bytes.size())) return Played::kClose;
        break;
      case Step::Kind::kSendRepeated: {
        // A buffer of whole patterns (at least 64 KiB and two patterns), sent
        // from any offset in the pattern until the total.
        std::string buffer;
        // Each piece is at most buffer.size() minus one pattern, which is a whole number of
        // copies, so a piece starting at `offset` stays inside the buffer. A 700-byte pattern
        // gives 94 copies (65,800 bytes) and pieces of up to 65,100 bytes. Only this buffer is
        // held, never the total.
        while (buffer.size() < (64u << 10) || buffer.size() < 2 * step.bytes.size()) {
          buffer += step.bytes;
        }
        std::uint64_t left = step.total;
        std::size_t offset = 0;  // where in the pattern the next byte is
        while (left > 0) {
          const std::size_t piece = static_cast<std::size_t>(
              std::min<std::uint64_t>(left, buffer.size() - step.bytes.size()));
          if (!SendAll(socket, buffer.data() + offset, piece)) return Played::kClose;
          // Keeps the pattern unbroken: the next piece starts where the last one left off in it.
          offset = (offset + piece) % step.bytes.size();
          left -= piece;
        }
        break;
      }
      case Step::Kind::kPause: {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(step.milliseconds);
        for (;;) {
          // Rounded up, so a sub-millisecond remainder is waited as 1 ms rather than spinning at
          // 0, and clamped to fit an int.
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(
              deadline - std::chrono::steady_clock::now());
          if (left.count() <= 0) break;
          // Waits on the wake alone. A timeout rechecks the clock, and a raised wake ends the
          // answer so the destructor is not held by a long pause.
          if (socket_ops::WaitFor(socket_ops::kNoSocket, false, wake_,
                                  static_cast<int>(std::min<long long>(left.count(), 1 << 30))) ==
              socket_ops::WaitResult::kWoken) {
            return Played::kClose;
          }
        }
        break;
      }
      case Step::Kind::kClose:
        return Played::kClose;
      case Step::Kind::kReset:
        // The socket is closed here, so kClosed tells the caller not to close it again.
        socket_ops::ResetAndClose(socket);
        return Played::kClosed;
    }
  }
  // A finished answer still closes the connection once the service is stopping.
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_ ? Played::kClose : Played::kKeepOpen;
}

bool HostileService::SendAll(socket_ops::Socket socket, const char* bytes, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    // Bytes are counted as they leave, on the atomic counter, so no lock is taken.
    const long n = socket_ops::SendSome(socket, bytes + sent, size - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      bytesSent_ += static_cast<std::uint64_t>(n);
      continue;
    }
    // -2 is a failure. Any other non-positive result waits for the socket to become writable, and
    // a wake or an error gives up.
    if (n == -2) return false;
    if (socket_ops::WaitFor(socket, true, wake_, -1) != socket_ops::WaitResult::kReady) {
      return false;
    }
  }
  return true;
}

}  // namespace dalvex::testing_support
