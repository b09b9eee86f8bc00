/*
 * Decides whether a URL passes its proxy by, under two list formats. NoProxyMatches parses each
 * comma-separated entry into a lower-cased host and an optional port, then accepts the host itself
 * or any host under it at a dot boundary. BypassListMatches lower-cases each pattern, strips an
 * optional scheme prefix and trailing slashes, and matches it with WildcardMatches against the
 * bare host, the bracketed host and "host:port". Both return at the first entry that matches.
 */
#include "platform/proxy/proxy_exceptions.h"

#include <optional>
#include <string>

#include "platform/proxy/proxy_text.h"

namespace dalvex {

namespace {

// Whether `pattern` matches all of `text`, "*" standing for any run of
// characters. Greedy with one point of return: linear in practice, and never
// worse than the product of the two lengths.
bool WildcardMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // Remembers where the star sits and which text position it began absorbing from, so that a
      // later mismatch can return here.
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Backtracks: the last star absorbs one more character. For "*.example.com" against
      // "a.b.example.com", the star grows from "" to "a" to "a.b" before the rest matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct NoProxyEntry {
  std::string host;   // lower case, no leading or trailing dot, no brackets
  unsigned port = 0;  // 0: any port
};

// Nothing for an entry that cannot match anything (an empty host, a bad
// port, an unclosed bracket).
std::optional<NoProxyEntry> ParseNoProxyEntry(std::string_view entry) {
  NoProxyEntry parsed;
  std::string_view host = entry;
  std::string_view port;
  if (!entry.empty() && entry.front() == '[') {
    const std::size_t close = entry.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = entry.substr(1, close - 1);
    std::string_view rest = entry.substr(close + 1);
    if (!rest.empty()) {
      // Anything after "]" other than ":port" makes the entry unusable.
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (const std::size_t colon = entry.find(':');
             colon != std::string_view::npos &&
             entry.find(':', colon + 1) == std::string_view::npos) {
    // One colon: "host:port". More than one: an IPv6 literal without a port.
    host = entry.substr(0, colon);
    port = entry.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  if (!port.empty()) {
    const auto number = ParsePort(port);
    if (!number) return std::nullopt;
    parsed.port = *number;
  }
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  parsed.host = AsciiLower(host);
  return parsed;
}

bool HostUnderEntry(const std::string& host, const std::string& entry) {
  if (host == entry) return true;
  if (IsIpLiteral(host) || IsIpLiteral(entry)) return false;
  // The dot check rejects "badexample.com" against "example.com": the character before the
  // matching suffix is 'd', not '.'.
  return host.size() > entry.size() &&
         host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
         host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

bool NoProxyMatches(std::string_view noProxy, const ProxiedUrl& url) {
  for (const std::string_view piece : SplitList(noProxy, ",")) {
    const std::string_view entry = TrimBlanks(piece);
    // Checked before parsing, since "*" would otherwise be read as an ordinary host.
    if (entry == "*") return true;
    const auto parsed = ParseNoProxyEntry(entry);
    if (!parsed) continue;
    if (parsed->port != 0 && parsed->port != url.port) continue;
    if (HostUnderEntry(url.host, parsed->host)) return true;
  }
  return false;
}

bool BypassListMatches(std::string_view bypass, const ProxiedUrl& url) {
  const bool ipv6 = url.host.find(':') != std::string::npos;
  // A colon can only come from an IPv6 host, because the port is kept apart; bracketing it lets
  // patterns like "[::1]:8080" match.
  const std::string host = ipv6 ? "[" + url.host + "]" : url.host;
  const std::string hostPort = host + ":" + std::to_string(url.port);
  for (const std::string_view piece : SplitList(bypass, "; ,\t\r\n")) {
    std::string pattern = AsciiLower(piece);
    if (pattern == "<local>") {
      if (!ipv6 && url.host.find('.') == std::string::npos) return true;
      continue;
    }
    if (const std::size_t schemeEnd = pattern.find("://"); schemeEnd != std::string::npos) {
      if (pattern.compare(0, schemeEnd, url.secure ? "https" : "http") != 0) continue;
      pattern.erase(0, schemeEnd + 3);
    }
    while (!pattern.empty() && pattern.back() == '/') pattern.pop_back();
    if (pattern.empty()) continue;
    if (WildcardMatches(pattern, url.host) || WildcardMatches(pattern, host) ||
        WildcardMatches(pattern, hostPort)) {
      return true;
    }
  }
  return false;
}

}  // namespace dalvex
