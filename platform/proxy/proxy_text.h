#pragma once
// Small text helpers the proxy rules share: ASCII case and blanks, port
// numbers and splitting lists. Proxy settings are ASCII; other bytes pass
// through untouched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalvex {

std::string AsciiLower(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view text);

// "1" to "65535" (leading zeros allowed), else nothing.
std::optional<unsigned> ParsePort(std::string_view digits);

// What follows the host in an authority: nothing or ":" (no port, true with
// `port` left empty), ":N" with a valid port (true, `port` set), anything
// else (false).
bool ReadPortSuffix(std::string_view rest, std::optional<unsigned>& port);

// The non-empty pieces of `text` between any of the separator characters.
std::vector<std::string_view> SplitList(std::string_view text, std::string_view separators);

}  // namespace dalvex
