/*
 * Reduces an absolute http or https URL to its scheme, lower-cased host and port, and tells
 * IP-literal hosts apart from names. ParseProxiedUrl cuts the authority at the first "/", "?" or
 * "#", drops everything up to the last "@", then splits either a bracketed IPv6 host or a plain
 * host from its ":port" suffix. IsIpLiteral joins a strict dotted-quad check to a looser IPv6
 * character check.
 */
#include "platform/proxy/proxied_url.h"

#include "platform/proxy/proxy_text.h"

namespace dalvex {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsIpv4Literal(std::string_view host) {
  int octets = 0;
  std::size_t start = 0;
  // Uses "<=" so that a trailing dot yields one more, empty octet, which rejects: for "1.2.3."
  // start reaches 6, the size, and the empty octet returns false.
  while (start <= host.size()) {
    std::size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view octet = host.substr(start, end - start);
    // At most three digits keeps the value small enough that it cannot overflow; leading zeros
    // pass, so "010" reads as 10.
    if (octet.empty() || octet.size() > 3) return false;
    unsigned value = 0;
    for (const char c : octet) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return false;
    ++octets;
    start = end + 1;
  }
  // "1.2.3.4.5" counts five octets and "10.0.0" three, so both fail here.
  return octets == 4;
}

// Hex digits, colons and, for an embedded IPv4 address, dots; at least two
// colons.
bool IsIpv6Literal(std::string_view host) {
  int colons = 0;
  for (const char c : host) {
    if (c == ':') {
      ++colons;
    } else if (!IsHexDigit(c) && c != '.') {
      return false;
    }
  }
  return colons >= 2;
}

}  // namespace

bool IsIpLiteral(std::string_view host) { return IsIpv4Literal(host) || IsIpv6Literal(host); }

std::optional<ProxiedUrl> ParseProxiedUrl(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  ProxiedUrl parsed;
  const std::string_view scheme = url.substr(0, schemeEnd);
  // The https default is set before the port is read, so an explicit port still overrides 443.
  if (EqualsIgnoringCase(scheme, "https")) {
    parsed.secure = true;
    parsed.port = 443;
  } else if (!EqualsIgnoringCase(scheme, "http")) {
    return std::nullopt;
  }
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Takes the last "@", so in "user:p@ss@host" only "host" remains.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host;
  std::string_view rest;  // ":port" or nothing
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:8080" the host is "::1" and rest is ":8080"; the brackets are dropped here.
    host = authority.substr(1, close - 1);
    rest = authority.substr(close + 1);
    if (!IsIpv6Literal(host)) return std::nullopt;
  } else {
    // With no colon, rest stays empty and the scheme's default port is kept; as the tests show, an
    // empty ":" also keeps it.
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) rest = authority.substr(colon);
  }
  std::optional<unsigned> port;
  if (!ReadPortSuffix(rest, port)) return std::nullopt;
  if (port) parsed.port = static_cast<std::uint16_t>(*port);
  // Only one trailing dot is removed, so "host." and "host" compare equal.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  parsed.host = AsciiLower(host);
  return parsed;
}

}  // namespace dalvex
