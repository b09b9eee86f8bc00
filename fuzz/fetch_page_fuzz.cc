// A whole fetch over scripted WinHTTP calls: the URL, the proxy, the cookies
// held, the raw response header text and the body chunks all come from the
// input, and so do the call that fails, the header size the probe reports and
// the amount each availability query claims. Checks, whatever the input:
// every opened handle is closed, no more body is kept than was served, the
// page holds no NUL byte, and a fetch nothing went wrong in keeps exactly the
// bytes served.
//
// Input: four control bytes, then sections separated by "\0\n": the URL, the
// proxy, the cookies held, the raw header text, and one section per body
// chunk.
//   byte 0: the call that fails (below 15, an index into kCalls; else none)
//   byte 1: bits 0-1 which occurrence of it fails (1 to 4); bit 2 no
//           redirects; bit 3 cookies held; bit 4 no cookie merge; bits 5-7
//           the method
//   byte 2: bits 0-2 the header probe (0-3 true size; 4-7 a wrong one); bit 3
//           credentials; bit 4 proxy credentials; bits 5-7 the time-out
//   byte 3: bits 0-1 availability (0-1 true; 2 a small number; 3 zero, just
//           past a read chunk, or 4294967295), bits 2-7 its parameter

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winhttp/winhttp_api.h"
#include "testing/scripted_winhttp.h"
#include "text/text_types.h"
#include "web/fetch_page.h"
#include "web/fetch_transfer.h"

namespace dalvex {

namespace {

constexpr const char* kCalls[] = {
    "WinHttpCheckPlatform",  "WinHttpCrackUrl",        "WinHttpOpen",
    "WinHttpConnect",        "WinHttpOpenRequest",     "WinHttpSetTimeouts",
    "WinHttpSetCredentials", "WinHttpSetOption",       "WinHttpAddRequestHeaders",
    "WinHttpSendRequest",    "WinHttpReceiveResponse", "WinHttpQueryDataAvailable",
    "WinHttpReadData",       "WinHttpQueryHeaders",    "WinHttpCloseHandle",
};
constexpr std::size_t kCallCount = sizeof(kCalls) / sizeof(kCalls[0]);

std::vector<std::string> Sections(std::string_view rest) {
  static constexpr std::string_view kSeparator("\0\n", 2);
  std::vector<std::string> sections;
  for (;;) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      sections.emplace_back(rest);
      return sections;
    }
    sections.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
}

// Text holds no NUL byte: a section used as Text ends at its first one.
Text AsText(const std::string& section) { return Text(section.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t failing = data[0];
  const std::uint8_t flags = data[1];
  const std::uint8_t probe = data[2];
  const std::uint8_t availability = data[3];
  std::vector<std::string> sections =
      Sections(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4));
  sections.resize(std::max<std::size_t>(sections.size(), 4));
  std::vector<std::string> chunks(sections.begin() + 4, sections.end());
  // An availability past the largest read makes every read fill a buffer of
  // that size (1 MiB) whatever the chunk holds: two chunks show the limit,
  // more would only slow the run down.
  const bool hugeAvailability = (availability & 3) == 3 && (availability >> 2) % 3 != 0;
  if (hugeAvailability && chunks.size() > 2) chunks.resize(2);

  testing_support::ScriptedWinHttp api;
  const bool injected = failing < kCallCount;
  if (injected) api.FailCall(kCalls[failing], 1 + (flags & 3));
  api.SetRawHeaders(sections[3]);
  api.SetBodyChunks(chunks);
  const bool probeTrue = (probe & 7) < 4;
  if (!probeTrue) {
    constexpr platform::winhttp::DWORD kProbes[] = {0, 1, 7, kMaxHeaderBytes + 2};
    api.SetHeaderProbeSize(kProbes[(probe & 7) - 4]);
  }
  const bool availabilityTrue = (availability & 3) < 2;
  if ((availability & 3) == 2) api.SetReportedAvailable(1 + (availability >> 2));
  if ((availability & 3) == 3) {
    constexpr platform::winhttp::DWORD kAmounts[] = {0, kMaxReadChunkBytes + 1, 0xFFFFFFFFu};
    api.SetReportedAvailable(kAmounts[(availability >> 2) % 3]);
  }

  FetchOptions options;
  options.method = flags >> 5;
  options.noRedirects = (flags & 4) != 0;
  if (flags & 8) options.cookies = AsText(sections[2]);
  options.mergeCookies = (flags & 16) == 0;
  options.proxy = AsText(sections[1]);
  if (probe & 8) {
    options.userName = "user";
    options.password = "secret";
  }
  if (probe & 16) {
    options.proxyUserName = "proxy-user";
    options.proxyPassword = "proxy-secret";
  }
  options.timeoutSeconds = (probe >> 5) - 1;
  options.status = "unset";

  const Text page = FetchPageVia(api, AsText(sections[0]), options);

  // Every handle the fetch opened is closed, on every way out (unless the
  // script made a close fail).
  const bool closeFails = injected && std::string_view(kCalls[failing]) == "WinHttpCloseHandle";
  if (!closeFails && api.OpenHandles() != 0) __builtin_trap();
  if (page.find('\0') != Text::npos) __builtin_trap();

  // What a clean fetch keeps is the chunks served up to the first empty one
  // (an empty chunk reads as the end of the body).
  std::string served;
  for (const std::string& chunk : chunks) {
    if (chunk.empty()) break;
    served += chunk;
  }
  if (options.responseBytes.size() > served.size()) __builtin_trap();
  const bool bodyRead = api.CountOf("WinHttpQueryDataAvailable") > 0;
  if (!injected && probeTrue && availabilityTrue && bodyRead) {
    const std::string kept(options.responseBytes.begin(), options.responseBytes.end());
    if (kept != served) __builtin_trap();
    if (options.status == "unset") __builtin_trap();
  }
  return 0;
}

}  // namespace dalvex
