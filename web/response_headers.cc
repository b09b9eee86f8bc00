#include "web/response_headers.h"

#include <algorithm>

#include "text/text.h"

namespace dalvex {

namespace {

std::int32_t StatusCodeOf(const Text& statusText) {
  const auto digit = [&statusText](std::size_t i) {
    return statusText[i] >= '0' && statusText[i] <= '9';
  };
  if (statusText.size() < 3 || !digit(0) || !digit(1) || !digit(2)) return 0;
  if (statusText.size() > 3 && statusText[3] != ' ') return 0;
  const std::int32_t code =
      (statusText[0] - '0') * 100 + (statusText[1] - '0') * 10 + (statusText[2] - '0');
  return code >= 100 && code <= 599 ? code : 0;
}

}  // namespace

Text StatusFromHeaders(const Text& rawHeaders) {
  const int lineEnd = FindText(rawHeaders, "\r\n");
  if (lineEnd == -1) return Text();
  const Text statusLine = TextLeft(rawHeaders, lineEnd - 1);
  // "HTTP/1.1 200 OK" gives "200 OK"; the version is cut at its blank rather
  // than at a fixed width, so "HTTP/2 200" gives "200" and a status line too
  // short to hold a version never reaches into the next header line.
  const int blank = FindText(statusLine, " ");
  if (blank == -1) return Text();
  return TextMid(statusLine, blank + 1, TextLength(statusLine));
}

Text CookieFromLine(const Text& line) {
  if (FindText(line, ";") != -1) return TrimText(TextBetween(line, "Set-Cookie:", ";"));
  return TrimText(ReplaceText(line, "Set-Cookie:", Text(), /*caseSensitive=*/false));
}

ResponseHeaderFields ReadResponseHeaders(const Text& rawHeaders) {
  ResponseHeaderFields fields;
  fields.status = StatusFromHeaders(rawHeaders);
  fields.statusCode = StatusCodeOf(fields.status);
  // Servers spell the cookie header in any case; one spelling makes every
  // later test a plain byte search.
  fields.headers = ReplaceText(rawHeaders, "Set-Cookie", "Set-Cookie", /*caseSensitive=*/false);

  const TextArray lines = SplitText(fields.headers, "\r\n");
  for (const Text& line : lines) {
    if (FindText(line, "Set-Cookie") != -1) {
      fields.cookies = ConcatText(fields.cookies, CookieFromLine(line), "; ");
    }
    if (CompareText(TextLeft(line, 10), "Location: ") == 0) {
      fields.location = TextMid(line, 11, TextLength(line));
    }
    PumpEvents();
  }
  fields.cookies = TextLeft(fields.cookies, TextLength(fields.cookies) - 2);
  return fields;
}

std::optional<Text> HeaderValue(const Text& rawHeaders, std::string_view name) {
  const auto sameLetters = [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
  };
  std::optional<Text> value;
  std::size_t lineStart = 0;
  while (lineStart < rawHeaders.size()) {
    std::size_t lineEnd = rawHeaders.find("\r\n", lineStart);
    if (lineEnd == Text::npos) lineEnd = rawHeaders.size();
    const std::string_view line(rawHeaders.data() + lineStart, lineEnd - lineStart);
    if (line.size() > name.size() && line[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), line.begin(), sameLetters)) {
      value = TrimText(Text(line.substr(name.size() + 1)));
    }
    lineStart = lineEnd + 2;
  }
  return value;
}

}  // namespace dalvex
