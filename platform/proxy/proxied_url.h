#pragma once
// The parts of a request's URL that decide whether a proxy serves it: its
// scheme, host and port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dalvex {

struct ProxiedUrl {
  bool secure = false;  // https
  // Lower case, without a trailing dot; an IPv6 literal without its brackets.
  std::string host;
  std::uint16_t port = 80;  // the scheme's default when the URL names none
};

// Nothing unless `url` is an absolute http or https URL (scheme in any case)
// with a non-empty host and, if it names one, a port of 1 to 65535. User
// information before the host is skipped.
std::optional<ProxiedUrl> ParseProxiedUrl(std::string_view url);

// Whether `host` (as ProxiedUrl holds it) is an IPv4 or IPv6 literal: such a
// host is matched against exception lists only as a whole.
bool IsIpLiteral(std::string_view host);

}  // namespace dalvex
