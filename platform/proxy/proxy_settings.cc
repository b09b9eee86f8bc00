#include "platform/proxy/proxy_settings.h"

#include "platform/proxy/proxied_url.h"
#include "platform/proxy/proxy_exceptions.h"
#include "platform/proxy/proxy_text.h"
#include "platform/proxy/proxy_value.h"

namespace dalvex {

SystemProxy ProxyFromUnixSettings(std::string_view url, const UnixProxySettings& settings) {
  const auto target = ParseProxiedUrl(url);
  if (!target) return {};
  const std::string_view value = target->secure ? settings.httpsProxy : settings.httpProxy;
  if (TrimBlanks(value).empty() || NoProxyMatches(settings.noProxy, *target)) return {};
  return ParseProxyValue(value).value_or(SystemProxy{});
}

SystemProxy ProxyFromWindowsSettings(std::string_view url, const WindowsProxySettings& settings) {
  const auto target = ParseProxiedUrl(url);
  if (!target) return {};
  const std::string_view scheme = target->secure ? "https" : "http";
  std::string_view forScheme;
  std::string_view forAll;
  bool foundForScheme = false;
  bool foundForAll = false;
  for (const std::string_view entry : SplitList(settings.proxy, "; \t\r\n")) {
    // "scheme=address"; an "=" only after "://" belongs to the address.
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals > entry.find("://")) {
      if (!foundForAll) forAll = entry;
      foundForAll = true;
    } else if (!foundForScheme && EqualsIgnoringCase(entry.substr(0, equals), scheme)) {
      forScheme = entry.substr(equals + 1);
      foundForScheme = true;
    }
  }
  if (!foundForScheme && !foundForAll) return {};
  if (BypassListMatches(settings.bypass, *target)) return {};
  return ParseProxyValue(foundForScheme ? forScheme : forAll).value_or(SystemProxy{});
}

}  // namespace dalvex
