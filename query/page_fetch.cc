#include "query/page_fetch.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/fetch_page.h"
#include "web/response_headers.h"

namespace dalvex {

namespace {

PageAnswer Fetch(const Text& url, FetchOptions& options) {
  PageAnswer answer;
  answer.page = FetchPage(url, options);
  answer.bytes = std::move(options.responseBytes);
  answer.status = {options.statusCode, std::move(options.status), std::move(options.failureCause)};
  answer.headers = std::move(options.responseHeaders);
  answer.ok = answer.status.IsSuccess();
  // FetchPage leaves the status unwritten on the one path where even the
  // response headers could not be read.
  if (answer.status.text.empty()) answer.status.text = Utf8Literal("没有可读的应答");
  return answer;
}

}  // namespace

PageAnswer FetchQueryPage(const Text& url, const Text& extraHeaders, ResponseBodyUse body) {
  FetchOptions options;
  options.method = 0;
  options.extraHeaders = extraHeaders;
  options.bodyUse = body;
  return Fetch(url, options);
}

PageAnswer FetchQueryPageInto(const Text& url, const Text& extraHeaders,
                              const std::function<void(std::string_view)>& sink) {
  FetchOptions options;
  options.method = 0;
  options.extraHeaders = extraHeaders;
  options.bodyUse = ResponseBodyUse::kBytesOnly;
  options.bodySink = sink;
  return Fetch(url, options);
}

std::chrono::milliseconds RetryAfterPause(const PageAnswer& answer) {
  const std::optional<Text> value = HeaderValue(answer.headers, "Retry-After");
  if (!value || value->empty() || value->size() > 9) return std::chrono::milliseconds(0);
  std::int64_t seconds = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') return std::chrono::milliseconds(0);
    seconds = seconds * 10 + (c - '0');
  }
  constexpr std::int64_t kLongestWish = 600;
  return std::chrono::seconds(std::min(seconds, kLongestWish));
}

PageAnswer FetchQueryPageWithRetry(const Text& url, const Text& extraHeaders,
                                   ResponseBodyUse body) {
  PageAnswer answer = FetchQueryPage(url, extraHeaders, body);
  if (!answer.ok) answer = FetchQueryPage(url, extraHeaders, body);
  return answer;
}

}  // namespace dalvex
