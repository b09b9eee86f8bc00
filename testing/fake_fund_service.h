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
//   the table page answers 302 to "http://localhost:<port>/F10DataApi.aspx?..."
//   (another host name on the same loopback address), where the path answers
//   404.
//
// In both shapes "/f10/lsjz" serves the JSON history service: fundCode,
// pageIndex, pageSize (capped at the service's own page size), startDate,
// endDate (empty, absent or not a date: no bound), callback (JSONP). Without
// a Referer whose path ends in "jjjz_<fundCode>.html" it answers the error
// object. A test can make single history pages misbehave.
//
// Every answer can be delayed; the delay is never shorter than asked. Every
// request is logged.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_fund_data.h"
#include "testing/loopback_server.h"

namespace dalvex {

namespace testing_support {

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
};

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

 private:
  ResponseScript Answer(const HttpRequest& request);
  ResponseScript AnswerWithFaults(const HttpRequest& request);

  FakeFundData data_;
  FakeFundServiceOptions options_;
  std::string script_;
  std::mutex faultMutex_;
  std::map<int, HistoryFault> historyFaults_;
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

}  // namespace testing_support

}  // namespace dalvex
