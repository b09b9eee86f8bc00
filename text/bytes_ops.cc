/*
 * Builds, cuts and copies counted byte buffers and converts them to and from Text. Counts arrive
 * as int: a zero or negative count gives an empty buffer, and a size too large for int is reported
 * as INT_MAX.
 */
#include "text/bytes_ops.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace dalvex {

int BytesLength(const Bytes& bytes) {
  // A buffer larger than INT_MAX reports INT_MAX instead of wrapping to a negative int, so callers
  // always get a non-negative length.
  return bytes.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                          : static_cast<int>(bytes.size());
}

Bytes BlankBytes(int count) {
  if (count <= 0) return Bytes();
  return Bytes(static_cast<std::size_t>(count), 0);
}

Bytes BytesLeft(const Bytes& bytes, int count) {
  if (count <= 0) return Bytes();
  const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(count));
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

Text BytesToText(const Bytes& bytes) {
  if (bytes.empty()) return Text();
  const char* start = reinterpret_cast<const char*>(bytes.data());
  // The text ends at the first zero byte, so {1, 0, 3} gives a text of length 1. With no zero
  // byte, memchr returns null and every byte is kept.
  const void* nul = std::memchr(start, 0, bytes.size());
  const std::size_t length = nul == nullptr
                                 ? bytes.size()
                                 : static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  return Text(start, length);
}

Bytes PointerToBytes(const void* address, int length) {
  // The address is not read at all when it is null or the length is not positive.
  if (address == nullptr || length <= 0) return Bytes();
  Bytes bytes(static_cast<std::size_t>(length));
  std::memcpy(bytes.data(), address, bytes.size());
  return bytes;
}

Bytes ToBytes(const Text& text) {
  Bytes bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

}  // namespace dalvex
