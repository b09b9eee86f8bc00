/*
 * Escapes every byte outside the unreserved ASCII set (letters, digits, "-", ".", "_", "~") as "%"
 * plus two upper-case hex digits, and copies the rest unchanged.
 */
#include "web/percent_encode.h"

namespace dalvex {

namespace {

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

Text PercentEncode(const Text& value) {
  static const char kHex[] = "0123456789ABCDEF";
  Text out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      out += c;
    } else {
      out += '%';
      // The high nibble comes first, so byte 0xC8 gives "C" and then "8", which makes "%C8".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace dalvex
