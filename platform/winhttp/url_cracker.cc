#include "platform/winhttp/url_cracker.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dalvex::platform::winhttp {
namespace {

struct Span {
  std::size_t start = 0;
  std::size_t length = 0;
  bool present = false;
};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Hands one component to the caller as the URL_COMPONENTS rules say.
bool Deliver(std::u16string_view url, const Span& span, LPWSTR& pointer, DWORD& length) {
  if (length == 0) return true;  // not asked for
  if (pointer == nullptr) {
    // The pointer into the caller's string; an absent component points where
    // it would start, with length 0.
    pointer = const_cast<LPWSTR>(url.data()) + span.start;
    length = static_cast<DWORD>(span.length);
    return true;
  }
  if (length <= span.length) {
    length = static_cast<DWORD>(span.length + 1);
    return false;
  }
  for (std::size_t i = 0; i < span.length; ++i) pointer[i] = url[span.start + i];
  pointer[span.length] = u'\0';
  length = static_cast<DWORD>(span.length);
  return true;
}

// The scheme before the first ":" and its default port; nothing for any
// scheme but http and https.
struct Scheme {
  int number = 0;
  INTERNET_PORT defaultPort = 0;
};
std::optional<Scheme> SchemeNamed(std::u16string_view scheme) {
  if (EqualsIgnoringAsciiCase(scheme, u"http")) {
    return Scheme{INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT};
  }
  if (EqualsIgnoringAsciiCase(scheme, u"https")) {
    return Scheme{INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT};
  }
  return std::nullopt;
}

// The authority [start, end): the user and password before its last "@",
// and where the host starts.
struct UserInfo {
  Span user, password;
  std::size_t hostStart = 0;
};
UserInfo SplitUserInfo(std::u16string_view text, std::size_t start, std::size_t end) {
  UserInfo info;
  const std::size_t at = text.substr(start, end - start).rfind(u'@');
  if (at == std::u16string_view::npos) {
    info.user = {start, 0, false};
    info.password = {start, 0, false};
    info.hostStart = start;
    return info;
  }
  const std::size_t userInfoEnd = start + at;
  const std::size_t passwordColon = text.substr(start, userInfoEnd - start).find(u':');
  if (passwordColon == std::u16string_view::npos) {
    info.user = {start, userInfoEnd - start, true};
    info.password = {userInfoEnd, 0, false};
  } else {
    info.user = {start, passwordColon, true};
    info.password = {start + passwordColon + 1, userInfoEnd - start - passwordColon - 1, true};
  }
  info.hostStart = userInfoEnd + 1;
  return info;
}

// The host from `hostStart` to an optional ":port" before `end`. A
// bracketed IPv6 literal keeps its brackets and its colons. Nothing when
// the host is empty, holds a space or control character, or its bracket is
// not closed.
struct HostSpan {
  std::size_t end = 0;
  std::size_t portStart = std::u16string_view::npos;
};
std::optional<HostSpan> FindHost(std::u16string_view text, std::size_t hostStart, std::size_t end) {
  HostSpan host{end, std::u16string_view::npos};
  if (hostStart < end && text[hostStart] == u'[') {
    const std::size_t close = text.substr(hostStart, end - hostStart).find(u']');
    if (close == std::u16string_view::npos) return std::nullopt;
    host.end = hostStart + close + 1;
    if (host.end < end) {
      if (text[host.end] != u':') return std::nullopt;
      host.portStart = host.end + 1;
    }
  } else {
    const std::size_t portColon = text.substr(hostStart, end - hostStart).rfind(u':');
    if (portColon != std::u16string_view::npos) {
      host.end = hostStart + portColon;
      host.portStart = host.end + 1;
    }
  }
  if (host.end == hostStart) return std::nullopt;
  for (std::size_t i = hostStart; i < host.end; ++i) {
    if (text[i] <= u' ' || text[i] == 0x7F) return std::nullopt;
  }
  return host;
}

// The digits [start, end) as a port from 1 to 65535; `fallback` when there
// are none; nothing for anything else.
std::optional<INTERNET_PORT> ReadPort(std::u16string_view text, std::size_t start, std::size_t end,
                                      INTERNET_PORT fallback) {
  if (start == std::u16string_view::npos || start >= end) return fallback;
  std::uint32_t value = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - u'0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<INTERNET_PORT>(value);
}

}  // namespace

BOOL CrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTS* components) {
  if (url == nullptr || components == nullptr || flags != 0) return kFalse;
  if (components->dwStructSize != sizeof(URL_COMPONENTS)) return kFalse;
  std::u16string_view text =
      urlLength == 0 ? std::u16string_view(url) : std::u16string_view(url, urlLength);
  if (text.find(u'\0') != std::u16string_view::npos) return kFalse;

  // Scheme, then "//".
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos) return kFalse;
  const std::optional<Scheme> scheme = SchemeNamed(text.substr(0, colon));
  if (!scheme) return kFalse;
  if (text.substr(colon + 1, 2) != u"//") return kFalse;

  // The authority runs to the first "/", "?" or "#".
  const std::size_t authorityStart = colon + 3;
  std::size_t authorityEnd = text.find_first_of(u"/?#", authorityStart);
  if (authorityEnd == std::u16string_view::npos) authorityEnd = text.size();
  const UserInfo userInfo = SplitUserInfo(text, authorityStart, authorityEnd);
  const std::optional<HostSpan> host = FindHost(text, userInfo.hostStart, authorityEnd);
  if (!host) return kFalse;
  const std::optional<INTERNET_PORT> port =
      ReadPort(text, host->portStart, authorityEnd, scheme->defaultPort);
  if (!port) return kFalse;

  // Path up to the extra info; the extra info from the first "?" or, when
  // there is none, the first "#".
  std::size_t extraStart = text.find(u'?', authorityEnd);
  if (extraStart == std::u16string_view::npos) extraStart = text.find(u'#', authorityEnd);
  if (extraStart == std::u16string_view::npos) extraStart = text.size();
  const Span schemeSpan{0, colon, true};
  const Span hostSpan{userInfo.hostStart, host->end - userInfo.hostStart, true};
  const Span pathSpan{authorityEnd, extraStart - authorityEnd, true};
  const Span extraSpan{extraStart, text.size() - extraStart, true};

  // Deliver every component even when one buffer is too small, so each
  // length field tells its own size.
  bool ok = true;
  ok &= Deliver(text, schemeSpan, components->lpszScheme, components->dwSchemeLength);
  ok &= Deliver(text, hostSpan, components->lpszHostName, components->dwHostNameLength);
  ok &= Deliver(text, userInfo.user, components->lpszUserName, components->dwUserNameLength);
  ok &= Deliver(text, userInfo.password, components->lpszPassword, components->dwPasswordLength);
  ok &= Deliver(text, pathSpan, components->lpszUrlPath, components->dwUrlPathLength);
  ok &= Deliver(text, extraSpan, components->lpszExtraInfo, components->dwExtraInfoLength);
  components->nScheme = scheme->number;
  components->nPort = *port;
  return ok ? kTrue : kFalse;
}

}  // namespace dalvex::platform::winhttp
