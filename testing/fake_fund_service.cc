/*
 * Implements the fake service's answers and the query helpers used to read and rewrite request
 * targets. The loopback server hands each request to Answer, which fixes a steady-clock deadline,
 * lets AnswerWithFaults compose the bytes and then sleeps until the deadline. AnswerWithFaults
 * first decides throttling on a shared atomic counter, then builds the well-behaved answer through
 * WellBehavedAnswer, which routes by path to the fund list, table page, JSON history or data
 * script builders. For a JSON history page it then consults the per-page fault map under
 * faultMutex_ and may swap in a fault's body, the previous page, a cut-off response or a 500.
 */
#include "testing/fake_fund_service.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "testing/fake_history_json.h"
#include "testing/loopback_socket.h"

namespace dalvex::testing_support {
namespace {

// The -1 for a non-hex character lets PercentDecode leave such a '%' sequence unchanged.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes each "%XY" whose two following characters are hex digits, so "a%41b" gives "aAb". A '%'
// without two hex digits after it, as in "a%2" or "%zz", is copied literally. A '+' stays a '+'.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

constexpr char kDataScriptPrefix[] = "/pingzhongdata/";

// rfind with position 0 can only match at the start, so this is a prefix test.
bool IsDataScriptPath(const std::string& path) { return path.rfind(kDataScriptPrefix, 0) == 0; }

// A throttled history request: 200 OK, but nothing in it.
FakeAnswer ThrottledAnswer(const HttpRequest& request) {
  if (IsDataScriptPath(PathOf(request.target))) {
    return {200, "OK", {{"Content-Type", "application/javascript; charset=utf-8"}}, ""};
  }
  // A callback key that is present, even with an empty value, selects JSONP.
  bool jsonp = false;
  const std::string callback = QueryValue(request.target, "callback", &jsonp);
  if (jsonp) {
    return {200,
            "OK",
            {{"Content-Type", "text/plain; charset=utf-8"}},
            Jsonp(callback, HistoryJsonThrottled())};
  }
  return {200, "OK", {{"Content-Type", "application/json; charset=utf-8"}}, HistoryJsonThrottled()};
}

}  // namespace

// Without a '?', find gives npos and substr keeps the whole target.
std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// Pairs are scanned left to right and the first name match wins. A key written without '=' counts
// as present with an empty value. With "/f10/lsjz?fundCode=000001&pageIndex=2", the key pageIndex
// yields "2".
std::string QueryValue(const std::string& target, const std::string& key, bool* present) {
  if (present != nullptr) *present = false;
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return "";
  std::size_t at = question + 1;
  // Using <= lets a trailing '&' produce one last empty pair. The loop ends once end reaches the
  // size, because at then passes it.
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    if (name == key) {
      if (present != nullptr) *present = true;
      return equals == std::string::npos ? "" : PercentDecode(pair.substr(equals + 1));
    }
    at = end + 1;
  }
  return "";
}

bool RefererNamesFundPage(const std::string& referer, const std::string& code) {
  // The path ends where the query or fragment starts.
  std::string path = referer.substr(0, referer.find_first_of("?#"));
  const std::string page = "jjjz_" + code + ".html";
  return path.size() >= page.size() &&
         path.compare(path.size() - page.size(), page.size(), page) == 0 &&
         (path.size() == page.size() || path[path.size() - page.size() - 1] == '/');
}

// Members initialise in declaration order, and server_ is declared last. Everything the handler
// lambda reads through this, including script_ built from data_, therefore exists before the
// server does.
FakeFundService::FakeFundService(FakeFundData data, FakeFundServiceOptions options)
    : data_(std::move(data)),
      options_(options),
      script_(data_.FundListScript(options.scriptBytes)),
      throttleEvery_(options.throttleEvery),
      server_([this](const HttpRequest& request) { return Answer(request); }) {}

std::vector<std::string> FakeFundService::RequestTargets() const {
  std::vector<std::string> targets;
  for (const HttpRequest& request : server_.Requests()) targets.push_back(request.target);
  return targets;
}

void FakeFundService::SetHistoryFault(int pageIndex, HistoryFault fault) {
  std::lock_guard<std::mutex> lock(faultMutex_);
  // Assigning replaces any fault already set for that page, together with its remaining count.
  historyFaults_[pageIndex] = std::move(fault);
}

ResponseScript FakeFundService::Answer(const HttpRequest& request) {
  // The delay counts from the request's arrival and ends on a steady-clock
  // deadline, so an answer is never early, whatever the time spent composing
  // it. The loopback server calls handlers one at a time; the fake serves one
  // client that asks one request after another, so holding the call here
  // delays no one else.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.latencyMilliseconds);
  ResponseScript script = AnswerWithFaults(request);
  // With zero or negative latency the deadline is already due, so the sleep is skipped.
  if (options_.latencyMilliseconds > 0) std::this_thread::sleep_until(deadline);
  return script;
}

ResponseScript FakeFundService::AnswerWithFaults(const HttpRequest& request) {
  auto wellBehaved = [&](const HttpRequest& asked) {
    return WellBehavedAnswer(data_, script_, options_, server_.port(), asked);
  };
  const std::string& target = request.target;
  const std::string path = PathOf(target);
  const std::optional<std::string> referer = request.Header("Referer");
  // A request that fails the Referer check is not a history page here. It is neither counted for
  // throttling nor given a fault.
  const bool historyPage = path == "/f10/lsjz" && referer &&
                           RefererNamesFundPage(*referer, QueryValue(target, "fundCode"));
  // Loaded once, so a concurrent SetThrottleEvery cannot change the value between the test and the
  // modulo.
  const int throttleEvery = throttleEvery_.load();
  // Short-circuiting means the counter advances only while throttling is on. With 3, the counted
  // requests 1 and 2 pass and 3 is throttled. The check runs before the fault lookup so a
  // throttled answer uses up no fault.
  if ((historyPage || IsDataScriptPath(path)) && throttleEvery > 0 &&
      ++historyRequests_ % static_cast<std::size_t>(throttleEvery) == 0) {
    ++throttled_;
    return {Send(ThrottledAnswer(request).Bytes())};
  }
  // The normal answer is built first because both the no-fault path and kCloseMidBody need it.
  const FakeAnswer normal = wellBehaved(request);
  if (!historyPage) return {Send(normal.Bytes())};
  const int pageIndex = HistoryPageIndex(target);
  HistoryFault fault;
  {
    std::lock_guard<std::mutex> lock(faultMutex_);
    const auto it = historyFaults_.find(pageIndex);
    // A count of 0 means the fault is used up. A count of -1 is never decremented, so that page
    // misbehaves on every request. With times 2, two answers misbehave and the third is normal.
    if (it == historyFaults_.end() || it->second.times == 0) return {Send(normal.Bytes())};
    if (it->second.times > 0) --it->second.times;
    // The fault is copied so the switch runs without holding the mutex.
    fault = it->second;
  }
  switch (fault.kind) {
    case HistoryFault::Kind::kBody:
      return {Send(ResponseBytes(200, "OK", {{"Content-Type", "application/json; charset=utf-8"}},
                                 fault.body))};
    case HistoryFault::Kind::kRepeatPreviousPage: {
      HttpRequest previous = request;
      // Page 1 has no previous page, so it repeats itself.
      previous.target =
          WithQueryValue(target, "pageIndex", std::to_string(pageIndex > 1 ? pageIndex - 1 : 1));
      return {Send(wellBehaved(previous).Bytes())};
    }
    case HistoryFault::Kind::kCloseMidBody: {
      const std::string whole = normal.Bytes();
      // Cuts half the body off the end. A 101-byte body is cut by 50 bytes, so the whole head and
      // 51 body bytes go out before the close.
      return {Send(whole.substr(0, whole.size() - normal.body.size() / 2)), Close()};
    }
    // Breaks out to the 500 answer below.
    case HistoryFault::Kind::kServerError:
      break;
  }
  return {Send(ResponseBytes(500, "Internal Server Error", {{"Content-Type", "text/html"}},
                             "<h1>Server Error</h1>"))};
}

namespace {

FakeAnswer TablePageAnswer(const FakeFundData& data, const FakeFundServiceOptions& options,
                           std::uint16_t port, const std::string& target) {
  // The redirect keeps the original query. Its path lacks "/f10/", so WellBehavedAnswer answers it
  // with 404.
  if (options.shape == ServiceShape::kJsonHistory) {
    // The page moved to another address, where it no longer exists. The
    // address is written as a number: a minimal system may have no name
    // for "localhost" (no /etc/hosts), and Wine's WinHTTP then cannot
    // follow the redirect at all.
    const std::size_t question = target.find('?');
    const std::string query = question == std::string::npos ? "" : target.substr(question);
    const std::string location =
        "http://127.0.0.1:" + std::to_string(port) + "/F10DataApi.aspx" + query;
    return {302,
            "Found",
            {{"Location", location}, {"Content-Type", "text/html; charset=utf-8"}},
            "<html><head><title>Object moved</title></head><body><h2>Object moved to <a href=\"" +
                location + "\">here</a>.</h2></body></html>"};
  }
  // atoi of an absent or non-numeric value gives 0, which becomes page 1. "per" counts only when
  // honourPer is set and it is positive.
  const int page = std::atoi(QueryValue(target, "page").c_str());
  const int per = std::atoi(QueryValue(target, "per").c_str());
  const int pageSize = options.honourPer && per > 0 ? per : options.pageSize;
  return {200,
          "OK",
          {{"Content-Type", "text/html; charset=utf-8"}},
          data.TablePage(QueryValue(target, "code"), page < 1 ? 1 : page, pageSize,
                         QueryValue(target, "sdate"), QueryValue(target, "edate"))};
}

FakeAnswer FundListAnswer(const std::string& script, const FakeFundServiceOptions& options,
                          const HttpRequest& request) {
  const HeaderList type = {{"Content-Type", "application/javascript; charset=utf-8"}};
  if (!options.listValidators) return {200, "OK", type, script};
  const std::string etag = FundListETag(script);
  const HeaderList validators = {{"ETag", etag}, {"Last-Modified", kFundListLastModified}};
  // If-None-Match decides when present; If-Modified-Since counts only
  // without it.
  const std::optional<std::string> ifNoneMatch = request.Header("If-None-Match");
  // A present If-None-Match that does not match yields 200 even when the date matches. An absent
  // If-Modified-Since compares unequal.
  const bool unchanged = ifNoneMatch ? *ifNoneMatch == etag
                                     : request.Header("If-Modified-Since") == kFundListLastModified;
  if (unchanged) return {304, "Not Modified", validators, ""};
  HeaderList headers = type;
  headers.insert(headers.end(), validators.begin(), validators.end());
  return {200, "OK", headers, script};
}

// "/pingzhongdata/<code>.js": the fund's data script, 404 for a code the
// service does not know.
FakeAnswer DataScriptAnswer(const FakeFundData& data, const std::string& path) {
  // sizeof includes the terminating null, hence the -1. The check then needs at least one
  // character before ".js", so "/pingzhongdata/.js" gets 404.
  const std::string name = path.substr(sizeof kDataScriptPrefix - 1);
  const std::string suffix = ".js";
  const bool named = name.size() > suffix.size() &&
                     name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  const std::string code = named ? name.substr(0, name.size() - suffix.size()) : "";
  if (named && data.Find(code) != nullptr) {
    return {200,
            "OK",
            {{"Content-Type", "application/javascript; charset=utf-8"}},
            data.DataScript(code)};
  }
  return {404,
          "Not Found",
          {{"Content-Type", "text/html"}},
          "<html><body><h1>404 Not Found</h1></body></html>"};
}

FakeAnswer HistoryAnswer(const FakeFundData& data, const FakeFundServiceOptions& options,
                         const HttpRequest& request) {
  const std::string& target = request.target;
  const std::string code = QueryValue(target, "fundCode");
  bool jsonp = false;
  const std::string callback = QueryValue(target, "callback", &jsonp);
  std::string json;
  const std::optional<std::string> referer = request.Header("Referer");
  if (!referer || !RefererNamesFundPage(*referer, code)) {
    json = HistoryJsonRefused();
  } else {
    const int asked = std::atoi(QueryValue(target, "pageSize").c_str());
    // A configured cap below 1 falls back to 20. A requested size is used only when it lies
    // between 1 and cap-1: with cap 20, asking 10 gives 10, while 0 or 50 gives 20.
    const int cap = options.historyPageSize < 1 ? 20 : options.historyPageSize;
    json = data.HistoryPage(code, HistoryPageIndex(target), asked > 0 && asked < cap ? asked : cap,
                            QueryValue(target, "startDate"), QueryValue(target, "endDate"));
  }
  if (jsonp)
    return {200, "OK", {{"Content-Type", "text/plain; charset=utf-8"}}, Jsonp(callback, json)};
  return {200, "OK", {{"Content-Type", "application/json; charset=utf-8"}}, json};
}

}  // namespace

std::string FakeAnswer::Bytes() const {
  // Every status other than 304 goes through ResponseBytes, which supplies Content-Length.
  if (status != 304) return ResponseBytes(status, reason, headers, body);
  // A 304 has no body and names no length of its own.
  std::string out = "HTTP/1.1 304 " + reason + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  return out + "\r\n";
}

std::string FundListETag(const std::string& fundListScript) {
  // std::hash of a string is a fixed function of its bytes (no per-run
  // seed), so the tag stays the same for the same script.
  char buffer[32];
  // Sixteen hex digits plus two quotes and the null fit easily in the buffer.
  std::snprintf(buffer, sizeof buffer, "\"%016llx\"",
                static_cast<unsigned long long>(std::hash<std::string>{}(fundListScript)));
  return buffer;
}

FakeAnswer WellBehavedAnswer(const FakeFundData& data, const std::string& fundListScript,
                             const FakeFundServiceOptions& options, std::uint16_t port,
                             const HttpRequest& request) {
  const std::string path = PathOf(request.target);
  // Paths are matched exactly, so the query never affects routing.
  if (path == "/js/fundcode_search.js") return FundListAnswer(fundListScript, options, request);
  if (path == "/f10/F10DataApi.aspx") return TablePageAnswer(data, options, port, request.target);
  if (path == "/f10/lsjz") return HistoryAnswer(data, options, request);
  // With serveDataScript off, the data script path falls through to the generic 404 below.
  if (IsDataScriptPath(path) && options.serveDataScript) return DataScriptAnswer(data, path);
  return {
      404, "Not Found", {{"Content-Type", "text/html"}}, "<h2>The resource cannot be found.</h2>"};
}

int HistoryPageIndex(const std::string& target) {
  // "pageIndex=0", "-2" or "abc" all become 1.
  const int index = std::atoi(QueryValue(target, "pageIndex").c_str());
  return index < 1 ? 1 : index;
}

// Only the first pair named key is replaced and later duplicates are kept.
// "/f10/lsjz?fundCode=1&pageIndex=3" with pageIndex 2 gives "/f10/lsjz?fundCode=1&pageIndex=2".
std::string WithQueryValue(const std::string& target, const std::string& key,
                           const std::string& value) {
  const std::size_t question = target.find('?');
  if (question == std::string::npos) return target + "?" + key + "=" + value;
  std::string out = target.substr(0, question + 1);
  bool replaced = false;
  std::size_t at = question + 1;
  while (at <= target.size()) {
    std::size_t end = target.find('&', at);
    if (end == std::string::npos) end = target.size();
    std::string pair = target.substr(at, end - at);
    if (!replaced && pair.substr(0, pair.find('=')) == key) {
      pair = key + "=" + value;
      replaced = true;
    }
    // The separator is written before every pair except the first, so the rebuilt query keeps the
    // original pair order.
    if (out.size() > question + 1) out += "&";
    out += pair;
    at = end + 1;
  }
  if (!replaced) out += (out.size() > question + 1 ? "&" : "") + key + "=" + value;
  return out;
}

std::string UnreachableBaseUrl() {
  // Nothing listens on the port once the socket that got it is closed.
  return "http://127.0.0.1:" + std::to_string(loopback_socket::UnusedLoopbackPort());
}

}  // namespace dalvex::testing_support
