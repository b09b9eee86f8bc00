#pragma once
// A fund-data service on loopback that misbehaves in one chosen way, over
// real sockets, so a test can show that a query ends, within a bound, with
// what it could get. Requests the misbehaviour does not aim at are answered
// as the fake fund service answers them (one fund, kFundCode, over
// kFundDays trading days: a fund list script, table pages of 20 rows, the
// JSON history), so a query gets as far as the hostile answer.
//
// Every case that sends a body sends the well-behaved answer's bytes, changed
// as the case says. Nothing large is held in memory: the 200 MB body is made
// as it is sent.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_fund_data.h"
#include "testing/fake_fund_service.h"
#include "testing/loopback_server.h"
#include "testing/loopback_socket.h"

namespace dalvex::testing_support {

enum class HostileCase {
  kTrickle,               // the head at once, then the body one byte per trickle interval
  kStallAfterHeaders,     // the head (with Content-Length), then nothing until the stall ends
  kResetMidBody,          // the head and half the body, then a TCP reset
  kRedirectLoop,          // 302 between two addresses of the page, for ever
  kHugeBody,              // 200 OK with a body of hugeBodyBytes (the answer, repeated)
  kHugeHeaderLine,        // one header line of headerLineBytes before the answer
  kPagesInt32Max,         // "pages:2147483647" / TotalCount 2147483647, rows on every page
  kPagesNegative,         // "pages:-5" / TotalCount -5, rows on every page
  kPagesTwentyDigits,     // "pages:99999999999999999999", rows on every page
  kEmptyPagesWithoutEnd,  // "pages:99999" / TotalCount 1999980; rows on page 1 only
  kBinaryGarbage,         // 200 OK with garbageBytes of random bytes (NUL included) as body
  kHttp09,                // the body alone, no status line or headers, then close
  kNotHttpStatusLine,     // "SSH-2.0-OpenSSH_9.2" as the first line, then headers and body
};

std::vector<HostileCase> AllHostileCases();
// "Trickle", "StallAfterHeaders", ... (a test name suffix).
const char* HostileCaseName(HostileCase hostileCase);

// Which requests misbehave.
enum class HostileTarget {
  kTablePages,    // "/f10/F10DataApi.aspx"
  kHistoryPages,  // "/f10/lsjz" (those that pass the Referer check)
  kFundList,      // "/js/fundcode_search.js"
  kDataScript,    // "/pingzhongdata/<code>.js"
  kEveryRequest,
};

struct HostileOptions {
  HostileTarget target = HostileTarget::kTablePages;
  // The shape of the well-behaved answers. With kJsonHistory the table page
  // is moved away, so a query reaches the fund's data script (the shape to
  // pair with kDataScript) and, with kHistoryPages, the JSON history: the
  // data script then answers 404 so the query goes on to those pages.
  ServiceShape shape = ServiceShape::kTablePages;
  // Only pages firstPage to lastPage misbehave ("page" / "pageIndex"; the
  // fund list is page 1).
  int firstPage = 1;
  int lastPage = std::numeric_limits<int>::max();
  int times = -1;  // hostile answers before the service behaves again; -1: no end
  int trickleIntervalMilliseconds = 300;
  int stallMilliseconds = 3'600'000;  // cut short when the service is destroyed
  std::uint64_t hugeBodyBytes = 200ull << 20;
  std::size_t headerLineBytes = 1 << 20;
  std::size_t garbageBytes = 64 << 10;
};

class HostileService {
 public:
  static constexpr const char* kFundCode = "000001";
  static constexpr int kFundDays = 60;  // three table pages of 20, three history pages

  explicit HostileService(HostileCase hostileCase, HostileOptions options = {});
  ~HostileService();
  HostileService(const HostileService&) = delete;
  HostileService& operator=(const HostileService&) = delete;

  bool ok() const { return listening_ != loopback_socket::kNoSocket; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;

  // Every request head received, in order (bodies are not read).
  std::vector<HttpRequest> Requests() const;
  std::vector<std::string> RequestTargets() const;
  std::size_t RequestCount() const;
  std::size_t ConnectionCount() const;
  // Answers that misbehaved so far.
  std::size_t HostileAnswerCount() const;
  // Bytes written to clients so far (all connections).
  std::uint64_t BytesSent() const { return bytesSent_.load(); }

  // The fund the well-behaved answers describe.
  const FakeFundData& data() const { return data_; }

 private:
  // One step of an answer on the wire.
  struct Step {
    enum class Kind { kSend, kSendRepeated, kPause, kClose, kReset };
    Kind kind = Kind::kSend;
    std::string bytes;        // kSend; kSendRepeated: the pattern
    std::uint64_t total = 0;  // kSendRepeated: bytes to send, the pattern over and over
    int milliseconds = 0;     // kPause
  };
  enum class Played { kKeepOpen, kClose, kClosed };

  void AcceptLoop();
  void ServeConnection(loopback_socket::Socket socket, std::size_t number);
  // The steps that answer `request`; the last one closes the connection when
  // the answer cannot be followed by another.
  std::vector<Step> Answer(const HttpRequest& request);
  bool Aimed(const HttpRequest& request);
  std::vector<Step> Misbehave(const HttpRequest& request, const FakeAnswer& normal) const;
  std::string PageBody(const HttpRequest& request, const FakeAnswer& normal) const;
  Played Play(loopback_socket::Socket socket, const std::vector<Step>& steps);
  bool SendAll(loopback_socket::Socket socket, const char* bytes, std::size_t size);

  HostileCase case_;
  HostileOptions options_;
  FakeFundData data_;
  FakeFundServiceOptions fakeOptions_;
  std::string fundList_;

  loopback_socket::Socket listening_ = loopback_socket::kNoSocket;
  loopback_socket::Wake wake_;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;  // guards everything below but the counter of bytes
  std::vector<HttpRequest> requests_;
  std::size_t connections_ = 0;
  std::size_t hostileAnswers_ = 0;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  std::atomic<std::uint64_t> bytesSent_{0};
  std::thread acceptThread_;
};

}  // namespace dalvex::testing_support
