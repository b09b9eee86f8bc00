/*
 * Counts the terminal columns of UTF-8 text by walking it code point by code point with ICU's
 * U8_NEXT and adding each one's width. PadToWidth pads with spaces by that count rather than by
 * bytes.
 */
#include "cli/display_width.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace dalvex {

namespace {

int CodePointWidth(UChar32 c) {
  if (c < 0) return 1;  // a malformed sequence; the terminal shows one replacement character
  const auto category = static_cast<UCharCategory>(u_charType(c));
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) {
    return 0;
  }
  switch (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH)) {
    case U_EA_WIDE:
    case U_EA_FULLWIDTH:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  int width = 0;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // U8_NEXT advances i past the code point, or past the ill-formed bytes it rejects. Because of
    // this, the cut-short "\xE5\x91" counts as a single column.
    U8_NEXT(bytes, i, length, c);
    width += CodePointWidth(c);
  }
  return width;
}

std::string PadToWidth(std::string_view utf8, int width, Align align) {
  const int missing = width - DisplayWidth(utf8);
  // For example, "周一" is 4 columns, so padding it to width 6 adds two spaces.
  if (missing <= 0) return std::string(utf8);
  const std::string padding(static_cast<std::size_t>(missing), ' ');
  return align == Align::kLeft ? std::string(utf8) + padding : padding + std::string(utf8);
}

}  // namespace dalvex
