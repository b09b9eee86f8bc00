// The Unix side: the proxy variables of the environment, read on every call
// so a change made while the program runs counts from the next request.
// http_proxy is read in lower case only: a CGI program's environment carries
// the request's "Proxy:" header as HTTP_PROXY, so curl trusts only the lower
// case name for it, and so do we. The other two are read in either case, the
// lower case first.

#include "platform/proxy/system_proxy.h"

#include <cstdlib>

#include "platform/proxy/proxy_settings.h"

namespace dalvex {

namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

std::string_view EitherCase(const char* lower, const char* upper) {
  const std::string_view value = Variable(lower);
  return value.empty() ? Variable(upper) : value;
}

}  // namespace

SystemProxy SystemProxyFor(std::string_view url) {
  UnixProxySettings settings;
  settings.httpProxy = Variable("http_proxy");
  settings.httpsProxy = EitherCase("https_proxy", "HTTPS_PROXY");
  settings.noProxy = EitherCase("no_proxy", "NO_PROXY");
  try {
    return ProxyFromUnixSettings(url, settings);
  } catch (...) {
    return {};
  }
}

}  // namespace dalvex
