// Response header text from a server and the cookies it sets: status, cookie
// and Location extraction, then the merge with held cookies.
//
// With DALVEX_FUZZ_CENSUS set in the environment, every input that yields a
// cookie or a redirect target prints "census: cookie" or "census: location"
// to standard error, so a run over a corpus shows how much of it reaches
// those paths (scripts/fuzz_smoke.sh counts them).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "text/text_scan.h"
#include "text/text_types.h"
#include "web/cookie_merge.h"
#include "web/response_headers.h"

namespace dalvex {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool census = std::getenv("DALVEX_FUZZ_CENSUS") != nullptr;
  // Text never holds a NUL byte: the header text is cut at the first one, as
  // the conversion from the service's wide text does.
  Text headers;
  for (std::size_t i = 0; i < size && data[i] != 0; ++i)
    headers.push_back(static_cast<char>(data[i]));

  ResponseHeaderFields fields = ReadResponseHeaders(headers);
  if (fields.status.size() > headers.size() || fields.headers.size() != headers.size())
    __builtin_trap();
  // A cookie comes only from a Set-Cookie line and a redirect target only
  // from a "Location: " line (in any case), and neither is longer than the
  // text it is in.
  if (!fields.cookies.empty() && FindText(fields.headers, "Set-Cookie") == -1) __builtin_trap();
  if (fields.cookies.size() > headers.size()) __builtin_trap();
  if (fields.location.has_value()) {
    if (FindText(fields.headers, "Location: ", 1, /*ignoreCase=*/true) == -1) __builtin_trap();
    if (fields.location->size() > headers.size()) __builtin_trap();
  }
  if (census) {
    if (!fields.cookies.empty()) std::fputs("census: cookie\n", stderr);
    if (fields.location.has_value()) std::fputs("census: location\n", stderr);
  }

  // The second half of the input plays the cookies the caller held.
  Text held(headers.begin() + static_cast<std::ptrdiff_t>(headers.size() / 2), headers.end());
  Text received = fields.cookies;
  const Text merged = MergeCookies(held, received);
  if (merged != held) __builtin_trap();
  return 0;
}

}  // namespace dalvex
