#include "platform/proxy/proxy_value.h"

#include <string>

#include "platform/proxy/proxy_text.h"

namespace dalvex {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes the byte it stands for; a "%" not followed by two hex digits
// stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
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

bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

bool IsIpv6Char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

bool AllOf(std::string_view text, bool (*allowed)(char)) {
  for (const char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<SystemProxy> ParseProxyValue(std::string_view text) {
  text = TrimBlanks(text);
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd != std::string_view::npos) {
    if (!EqualsIgnoringCase(text.substr(0, schemeEnd), "http")) return std::nullopt;
    text.remove_prefix(schemeEnd + 3);
  }
  std::string_view authority = text.substr(0, text.find_first_of("/?#"));

  SystemProxy proxy;
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    proxy.userName = PercentDecoded(userInfo.substr(0, colon));
    if (colon != std::string_view::npos)
      proxy.password = PercentDecoded(userInfo.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }

  std::string_view host;
  std::string_view rest;  // ":port" or nothing
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    host = authority.substr(0, close + 1);  // with its brackets
    if (!AllOf(host.substr(1, close - 1), IsIpv6Char)) return std::nullopt;
    rest = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (host.empty() || !AllOf(host, IsHostNameChar)) return std::nullopt;
    if (colon != std::string_view::npos) rest = authority.substr(colon);
  }
  proxy.hostPort = std::string(host);
  std::optional<unsigned> port;
  if (!ReadPortSuffix(rest, port)) return std::nullopt;
  if (port) proxy.hostPort += ":" + std::to_string(*port);
  return proxy;
}

}  // namespace dalvex
