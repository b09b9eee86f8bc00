/*
 * Wraps FetchPage for queries. Each request first asks the route's breaker, which may refuse it at
 * once; otherwise a proxy is picked, the page is fetched, and the page, raw bytes, headers and
 * status are moved out of FetchOptions into one PageAnswer, which the breaker also records. The
 * two public fetches differ only in where the body goes. RetryAfterPause reads a numeric
 * Retry-After from such an answer's headers.
 */
#include "query/page_fetch.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/proxy/system_proxy.h"
#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/fetch_page.h"
#include "web/response_headers.h"

namespace dalvex {

namespace {

// The proxy the user named, else the one the system names for `url`.
void ChooseProxy(const ServiceRoute& route, const Text& url, FetchOptions& options) {
  // A proxy the user named leaves the proxy credentials at their defaults; the system's user name
  // and password are used only together with the system's proxy.
  if (!route.proxy.empty()) {
    options.proxy = Text(route.proxy.c_str());
    return;
  }
  const SystemProxy system = SystemProxyFor(std::string_view(url.data(), url.size()));
  options.proxy = Text(system.hostPort.c_str());
  options.proxyUserName = Text(system.userName.c_str());
  options.proxyPassword = Text(system.password.c_str());
}

PageAnswer Fetch(const ServiceRoute& route, const Text& url, FetchOptions& options) {
  PageAnswer answer;
  if (route.breaker) {
    // A refusal returns before any proxy is chosen or any request is made, and it is not recorded
    // with the breaker.
    if (std::optional<FetchStatus> refusal = route.breaker->Refusal()) {
      answer.status = std::move(*refusal);
      return answer;
    }
  }
  ChooseProxy(route, url, options);
  answer.page = FetchPage(url, options);
  // FetchPage leaves these results in `options`, so they can only be moved out after it returns.
  answer.bytes = std::move(options.responseBytes);
  answer.status = {options.statusCode, std::move(options.status), std::move(options.failureCause),
                   options.noServerAnswered};
  answer.headers = std::move(options.responseHeaders);
  // `ok` is decided before the empty status text is filled in, so the filler text never turns a
  // failure into a success.
  answer.ok = answer.status.IsSuccess();
  // FetchPage leaves the status unwritten on the one path where even the
  // response headers could not be read.
  if (answer.status.text.empty()) answer.status.text = Utf8Literal("没有可读的应答");
  // Recorded only after the filler, so the breaker never sees an empty status text.
  if (route.breaker) route.breaker->Record(answer.status);
  return answer;
}

}  // namespace

PageAnswer FetchQueryPage(const ServiceRoute& route, const Text& url, const Text& extraHeaders,
                          ResponseBodyUse body) {
  FetchOptions options;
  options.method = 0;
  options.extraHeaders = extraHeaders;
  options.bodyUse = body;
  return Fetch(route, url, options);
}

PageAnswer FetchQueryPageInto(const ServiceRoute& route, const Text& url, const Text& extraHeaders,
                              const std::function<void(std::string_view)>& sink) {
  FetchOptions options;
  options.method = 0;
  options.extraHeaders = extraHeaders;
  options.bodyUse = ResponseBodyUse::kBytesOnly;
  options.bodySink = sink;
  return Fetch(route, url, options);
}

std::chrono::milliseconds RetryAfterPause(const PageAnswer& answer) {
  const std::optional<Text> value = HeaderValue(answer.headers, "Retry-After");
  // At most nine digits keeps `seconds * 10` far inside int64. For example, "120" gives 120 s,
  // "3600" is capped to 600 s below, and a leading space or an HTTP date gives 0.
  if (!value || value->empty() || value->size() > 9) return std::chrono::milliseconds(0);
  std::int64_t seconds = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') return std::chrono::milliseconds(0);
    seconds = seconds * 10 + (c - '0');
  }
  constexpr std::int64_t kLongestWish = 600;
  return std::chrono::seconds(std::min(seconds, kLongestWish));
}

PageAnswer FetchQueryPageWithRetry(const ServiceRoute& route, const Text& url,
                                   const Text& extraHeaders, ResponseBodyUse body) {
  PageAnswer answer = FetchQueryPage(route, url, extraHeaders, body);
  // The second try follows at once, with no pause between the two.
  if (!answer.ok) answer = FetchQueryPage(route, url, extraHeaders, body);
  return answer;
}

}  // namespace dalvex
