// Proxy lists on arbitrary text: ParseProxyList and ChooseProxy as the system
// calls use them, once on the text as given and once on what the fetch
// composes from the caller's proxy option. Checks that every accepted entry
// is well formed, that writing the entries out again and reading them back
// gives the same entries, and that the chosen proxy serves the URL's scheme.
//
// Input: one flag byte, then the list.
//   bit 0: the list is raw UTF-16LE (else bytes read as UTF-8, or Latin-1)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winhttp/proxy_list.h"
#include "platform/winhttp/utf16_text.h"
#include "text/text_types.h"
#include "web/request_composition.h"

namespace dalvex {

namespace wh = platform::winhttp;

namespace {

bool SameEntries(const std::vector<wh::ProxyEntry>& a, const std::vector<wh::ProxyEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].scheme != b[i].scheme || a[i].host != b[i].host || a[i].port != b[i].port)
      return false;
  }
  return true;
}

void Check(std::u16string_view list) {
  const std::optional<std::vector<wh::ProxyEntry>> entries = wh::ParseProxyList(list);
  if (!entries) return;
  if (entries->empty()) __builtin_trap();
  std::string written;
  for (const wh::ProxyEntry& entry : *entries) {
    if (entry.host.empty() || entry.port == 0) __builtin_trap();
    for (char c : entry.host) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= ' ' || c == ';' || c == '/' || c == '=') __builtin_trap();
    }
    if (!written.empty()) written += ';';
    if (!entry.scheme.empty()) written += entry.scheme + '=';
    written += entry.host + ':' + std::to_string(entry.port);
  }
  const auto again = wh::ParseProxyList(wh::BytesToUtf16(written));
  if (!again || !SameEntries(*again, *entries)) __builtin_trap();

  for (const bool secure : {false, true}) {
    const wh::ProxyEntry* chosen = wh::ChooseProxy(*entries, secure);
    if (chosen == nullptr) {
      for (const wh::ProxyEntry& entry : *entries) {
        if (entry.scheme.empty() || entry.scheme == (secure ? "https" : "http")) __builtin_trap();
      }
      continue;
    }
    if (chosen < entries->data() || chosen >= entries->data() + entries->size()) __builtin_trap();
    if (!chosen->scheme.empty() && chosen->scheme != (secure ? "https" : "http")) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::u16string list;
  if (data[0] & 1) {
    for (std::size_t i = 1; i + 1 < size; i += 2) {
      list.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
  } else {
    list = wh::BytesToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  Check(list);

  // The caller's proxy option (Text: bytes up to a NUL) as the fetch hands
  // it to the session.
  Text option;
  for (std::size_t i = 1; i < size && data[i] != 0; ++i)
    option.push_back(static_cast<char>(data[i]));
  for (const bool secure : {false, true}) Check(ComposeProxy(option, secure).proxyName);
  return 0;
}

}  // namespace dalvex
