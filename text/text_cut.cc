/*
 * Cuts Text by byte counts and 1-based byte positions. Counts and starts that fall outside the
 * text are clamped, or give the empty Text, so std::string's out-of-range errors are never
 * reached.
 */
#include "text/text_cut.h"

#include <algorithm>
#include <climits>

namespace dalvex {

int TextLength(const Text& text) {
  // Clamps the size, so a length beyond int cannot wrap to a negative number.
  return text.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}

Text TextLeft(const Text& text, int count) {
  if (count <= 0) return Text();
  return text.substr(0, static_cast<std::size_t>(count));
}

Text TextRight(const Text& text, int count) {
  if (count <= 0) return Text();
  // Limiting n keeps the substr start at zero or above: "abc" with count 10 gives n = 3 and the
  // whole text.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(count));
  return text.substr(text.size() - n, n);
}

Text TextMid(const Text& text, int start, int count) {
  // substr throws for a position past the end, so that case is refused here. A count running past
  // the end is cut short by substr itself: "abc", 3, 10 gives "c".
  if (start < 1 || count <= 0 || static_cast<std::size_t>(start) > text.size()) return Text();
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

Text CharFromCode(int code) {
  const auto byte = static_cast<char>(static_cast<unsigned>(code) & 0xFFu);
  // Text never holds a NUL byte, so a low byte of 0 gives the empty Text.
  if (byte == 0) return Text();
  return Text(1, byte);
}

Text BlankText(int count) {
  if (count <= 0) return Text();
  return Text(static_cast<std::size_t>(count), ' ');
}

}  // namespace dalvex
