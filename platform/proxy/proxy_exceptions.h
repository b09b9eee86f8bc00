#pragma once
// The hosts a setting sends past its proxy: the no_proxy list of the Unix
// environment and the bypass list of Windows' Internet settings.

#include <string_view>

#include "platform/proxy/proxied_url.h"

namespace dalvex {

// no_proxy as curl reads it: entries separated by ",", blanks around them
// ignored. "*" matches every host. An entry matches the host itself or, as a
// domain, any host under it ("example.com" and ".example.com" both match
// "a.example.com", neither matches "badexample.com"), in any case. An IP
// literal (in either the entry or the URL) matches only exactly; IPv6 entries
// may be written with or without brackets. An entry "host:port" (or
// "[v6]:port") matches only URLs to that port. Address ranges ("10.0.0.0/8")
// are not understood and match nothing.
bool NoProxyMatches(std::string_view noProxy, const ProxiedUrl& url);

// A bypass list as Windows keeps it: entries separated by ";" (or ",", or
// blanks), each a pattern in which "*" stands for any run of characters,
// compared in any case with the host and with "host:port" ("*.example.com",
// "10.*", "intranet:8080"); an entry may start with "http://" or "https://"
// to apply to that scheme only. "<local>" matches host names without a dot.
bool BypassListMatches(std::string_view bypass, const ProxiedUrl& url);

}  // namespace dalvex
