// The system proxy rules on arbitrary settings: the Unix variables and the
// Windows Internet settings, each read for an arbitrary URL. Checks that an
// answer is either direct or names a host fit to be put into a request (no
// blank, no control byte, no separator), and that credentials come only with
// a proxy.
//
// Input: four texts separated by NUL bytes: the URL, then three settings
// (http_proxy, https_proxy, no_proxy; the Windows side reads the first two
// as its proxy list and bypass list).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/proxy/proxy_settings.h"

namespace dalvex {

namespace {

void CheckAnswer(const SystemProxy& proxy) {
  if (proxy.hostPort.empty()) {
    if (!proxy.userName.empty() || !proxy.password.empty()) __builtin_trap();
    return;
  }
  for (const char c : proxy.hostPort) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F || c == ';' || c == '/' || c == '@' || c == '=') __builtin_trap();
  }
  if (proxy.hostPort.front() == ':') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    const std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) break;
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(input.substr(std::min(start, input.size())));
  while (parts.size() < 4) parts.emplace_back();

  CheckAnswer(ProxyFromUnixSettings(parts[0], {parts[1], parts[2], parts[3]}));
  CheckAnswer(ProxyFromWindowsSettings(parts[0], {parts[1], parts[2]}));
  return 0;
}

}  // namespace dalvex
