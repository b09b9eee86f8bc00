#pragma once
// Reading the raw response header text: the status, the cookies the server
// set and the redirect target.

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text_types.h"

namespace dalvex {

struct ResponseHeaderFields {
  // The header text with every "Set-Cookie" name spelled in that case.
  Text headers;
  // Status code, a blank and the reason phrase; empty without a status line.
  Text status;
  // The status code of that line: three digits from 100 to 599 followed by
  // the end or a blank ("200 OK", or HTTP/2's bare "200"); 0 for anything
  // else, which is no HTTP answer this program understands.
  std::int32_t statusCode = 0;
  // The name=value pair of every Set-Cookie line, joined by "; ".
  Text cookies;
  // The value of the last "Location: " line, when there is one.
  std::optional<Text> location;
};

// Window events are pumped after each header line.
ResponseHeaderFields ReadResponseHeaders(const Text& rawHeaders);

// The status line (the text before the first "\r\n") without the protocol
// version and the blank after it; empty when no "\r\n" ends it.
Text StatusFromHeaders(const Text& rawHeaders);

// The cookie a Set-Cookie line carries: the pair before the first ";" with
// its attributes dropped, trimmed of blanks.
Text CookieFromLine(const Text& line);

// The value of the last header line named `name` (ASCII case ignored), with
// the blanks around it trimmed; nothing when no line has that name.
std::optional<Text> HeaderValue(const Text& rawHeaders, std::string_view name);

}  // namespace dalvex
