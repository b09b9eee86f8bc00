#include "query/page_fetch.h"

#include "text/text_cut.h"
#include "text/utf8_literal.h"
#include "web/fetch_page.h"

namespace dalvex {

bool IsSuccessStatus(const Text& status) {
  return status.size() >= 3 && status[0] == '2' && status[1] >= '0' && status[1] <= '9' &&
         status[2] >= '0' && status[2] <= '9' && (status.size() == 3 || status[3] == ' ');
}

bool IsHttpStatus(const Text& status) {
  // FetchPage's own error texts are 700 to 713; HTTP's classes end at 5xx.
  return status.size() >= 3 && status[0] >= '1' && status[0] <= '5' && status[1] >= '0' &&
         status[1] <= '9' && status[2] >= '0' && status[2] <= '9';
}

namespace {

PageAnswer Fetch(const Text& url, FetchOptions& options) {
  PageAnswer answer;
  answer.page = FetchPage(url, options);
  answer.bytes = std::move(options.responseBytes);
  answer.status = std::move(options.status);
  answer.headers = std::move(options.responseHeaders);
  answer.ok = IsSuccessStatus(answer.status);
  // FetchPage leaves the status unwritten on the one path where even the
  // response headers could not be read.
  if (answer.status.empty()) answer.status = Utf8Literal("没有可读的应答");
  // The numbered text stays as FetchPage wrote it; the cause follows it.
  if (!options.failureCause.empty()) {
    answer.status += ConcatText(Utf8Literal("（"), options.failureCause, Utf8Literal("）"));
  }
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

PageAnswer FetchQueryPageWithRetry(const Text& url, const Text& extraHeaders,
                                   ResponseBodyUse body) {
  PageAnswer answer = FetchQueryPage(url, extraHeaders, body);
  if (!answer.ok) answer = FetchQueryPage(url, extraHeaders, body);
  return answer;
}

}  // namespace dalvex
