#pragma once
// A fake fund-data service on loopback, answering the requests the query
// makes. It comes in two shapes:
//
// - kTablePages (the default), the service as it used to be:
//   "/js/fundcode_search.js" (UTF-8 JavaScript, about 2 MB by default) and
//   "/f10/F10DataApi.aspx" (one table page, honouring code, page, sdate and
//   edate). Like the real service it cuts pages by its own size and may ignore
//   "per".
// - kJsonHistory, the service as it is today: the fund list as before, but
//   the table page answers 302 to "http://127.0.0.1:<port>/F10DataApi.aspx?..."
//   (another path of the same loopback service), where it answers 404.
//
// In both shapes "/f10/lsjz" serves the JSON history service: fundCode,
// pageIndex, pageSize (capped at the service's own page size), startDate,
// endDate (empty, absent or not a date: no bound), callback (JSONP). Without
// a Referer whose path ends in "jjjz_<fundCode>.html" it answers the error
// object. A test can make single history pages misbehave.
//
// In both shapes "/pingzhongdata/<code>.js" serves the fund's data script
// (see fake_data_script.h), 404 for an unknown code.
//
// Like the real service, the fake can throttle a client that asks fast:
// every N-th history request (JSON history pages that pass the Referer check
// and data scripts, counted together) gets an empty answer with 200 OK.
//
// The fund list carries validators (ETag, Last-Modified) and answers a
// conditional request that matches them with "304 Not Modified".
//
// Every answer can be delayed; the delay is never shorter than asked. Every
// request is logged.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_fund_data.h"
#include "testing/loopback_server.h"

namespace dalvex::testing_support {

enum class ServiceShape {
  kTablePages,   // the table page answers with pages of rows
  kJsonHistory,  // the table page is retired: 302 to a host where it is 404
};

struct FakeFundServiceOptions {
  int pageSize = 20;            // the table page's own page size
  bool honourPer = false;       // true: "per" sets the page size instead
  int latencyMilliseconds = 0;  // delay before every answer, at least this long
  std::size_t scriptBytes = 2'000'000;
  ServiceShape shape = ServiceShape::kTablePages;
  int historyPageSize = 20;  // the JSON service's cap: no page holds more rows
  // When above 0, every throttleEvery-th history request (1-based: with 3
  // the 3rd, 6th, 9th, ...; with 1 every one) is answered throttled: 200 OK
  // with HistoryJsonThrottled() for "/f10/lsjz", with an empty body for a
  // data script. History requests are those to "/f10/lsjz" that pass the
  // Referer check and those to "/pingzhongdata/...", on one counter. A
  // throttled answer takes the place of a history fault and does not use
  // one up.
  int throttleEvery = 0;
  // The fund list's 200 answer carries ETag: FundListETag(script) and
  // Last-Modified: kFundListLastModified; a request whose If-None-Match is
  // that ETag, or which has no If-None-Match and whose If-Modified-Since is
  // that date text, is answered "304 Not Modified" with the same two headers
  // and no body. False: no validators, conditional headers ignored.
  bool listValidators = true;
  // false: the data script answers 404 for every code, as for a code the
  // service does not know, so a query reaches the JSON history pages.
  bool serveDataScript = true;
};

// The fund list's Last-Modified date.
inline constexpr char kFundListLastModified[] = "Sat, 12 Dec 2026 02:00:00 GMT";

// The fund list's ETag: a quoted hash of the script, the same for the same
// script.
std::string FundListETag(const std::string& fundListScript);

// How one page of the JSON history service misbehaves.
struct HistoryFault {
  enum class Kind {
    kBody,                // 200 OK with `body` as it is
    kRepeatPreviousPage,  // the answer page pageIndex - 1 would get
    kCloseMidBody,        // the whole head, half the body, then the connection closes
    kServerError,         // "500 Internal Server Error"
  };
  Kind kind = Kind::kBody;
  std::string body;
  int times = -1;  // how many answers misbehave before the page behaves; -1: all
};

// One answer of the fake service before it goes on the wire.
struct FakeAnswer {
  int status = 200;
  std::string reason = "OK";
  HeaderList headers;  // without Content-Length, which Bytes() adds
  std::string body;
  // The answer's bytes; a 304 goes without Content-Length and body.
  std::string Bytes() const;
};

// What the fake service answers `request` when nothing misbehaves: the fund
// list is `fundListScript`; `port` is the service's own, which the moved table
// page's redirect names.
FakeAnswer WellBehavedAnswer(const FakeFundData& data, const std::string& fundListScript,
                             const FakeFundServiceOptions& options, std::uint16_t port,
                             const HttpRequest& request);

class FakeFundService {
 public:
  explicit FakeFundService(FakeFundData data, FakeFundServiceOptions options = {});

  // "http://127.0.0.1:<port>", the base the query composes its addresses on.
  std::string BaseUrl() const { return server_.BaseUrl(); }
  std::vector<HttpRequest> Requests() const { return server_.Requests(); }
  std::size_t RequestCount() const { return server_.RequestCount(); }
  // The service's own time for every answer so far (see LoopbackServer).
  std::chrono::duration<double> AnsweringTime() const { return server_.AnsweringTime(); }
  // The request targets in order ("/js/fundcode_search.js", "/f10/...").
  std::vector<std::string> RequestTargets() const;
  const FakeFundData& data() const { return data_; }

  // From now on, answers for history page `pageIndex` misbehave as `fault`
  // says (replacing an earlier fault for that page). Only requests that pass
  // the Referer check are affected; the others still get the error object.
  void SetHistoryFault(int pageIndex, HistoryFault fault);

  // How many history requests were answered throttled so far.
  std::size_t ThrottledCount() const { return throttled_.load(); }
  // From now on, throttle every `every`-th history request (0: none).
  void SetThrottleEvery(int every) { throttleEvery_.store(every); }

 private:
  ResponseScript Answer(const HttpRequest& request);
  ResponseScript AnswerWithFaults(const HttpRequest& request);

  FakeFundData data_;
  FakeFundServiceOptions options_;
  std::string script_;
  std::mutex faultMutex_;
  std::map<int, HistoryFault> historyFaults_;
  std::atomic<std::size_t> historyRequests_{0};
  std::atomic<std::size_t> throttled_{0};
  std::atomic<int> throttleEvery_{0};
  LoopbackServer server_;
};

// The path of `referer` (an absolute URL or a path) ends in
// "jjjz_<code>.html", as the service's own fund pages do.
bool RefererNamesFundPage(const std::string& referer, const std::string& code);

// The path of a request target: everything before "?".
std::string PathOf(const std::string& target);

// The history page a target asks for: its pageIndex, 1 when absent or not a
// positive number (as the service reads it).
int HistoryPageIndex(const std::string& target);

// `target` with the value of `key` in its query replaced by `value` (added
// when absent).
std::string WithQueryValue(const std::string& target, const std::string& key,
                           const std::string& value);

// A base URL on which nothing listens (a port that was free a moment ago).
std::string UnreachableBaseUrl();

// The value of `key` in the query part of `target`, percent-decoded; empty
// when absent. `present` tells absent from empty.
std::string QueryValue(const std::string& target, const std::string& key, bool* present = nullptr);

}  // namespace dalvex::testing_support
