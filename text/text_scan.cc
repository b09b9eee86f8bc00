/*
 * Walks Text one character at a time. A byte of 0x80 or above takes its following byte with it,
 * via CharLengthAt and CompareUnitAt. FindText, ReplaceText and SplitText share one CharMatcher
 * search, which returns a 0-based offset or kNotFound. ReplaceText and SplitText resume each
 * search right behind the previous match. TrimText and RemoveSpaces use BlankLengthAt so that a
 * blank is recognised only on a character start. ToUpper and CompareText step over two-byte
 * characters without treating their trail bytes as letters.
 */
#include "text/text_scan.h"

#include "text/char_scan.h"

namespace dalvex {

using text_internal::BlankLengthAt;
using text_internal::CharLengthAt;
using text_internal::CharMatcher;
using text_internal::kNotFound;
using text_internal::View;

namespace {

// One comparison unit: a one-byte character, or lead * 256 + trail. A lead
// byte cut off at the end counts as lead * 256.
unsigned CompareUnitAt(std::string_view text, std::size_t pos, bool caseSensitive) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // One-byte units stay below 0x80 and two-byte units are at least 0x8000, so any one-byte
  // character sorts before any two-byte one.
  if (lead < 0x80) {
    return caseSensitive ? lead : text_internal::FoldAscii(lead);
  }
  // A trailing lead byte gets trail 0: "\x81" at the end gives 0x8100, without reading past the
  // text.
  const unsigned trail = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : 0u;
  unsigned unit = lead * 256u + trail;
  // Full-width Latin capitals A3C1-A3DA pair with the small letters A3E1-A3FA.
  if (!caseSensitive && unit >= 0xA3C1 && unit <= 0xA3DA) unit += 0x20;
  return unit;
}

}  // namespace

int FindText(const Text& text, const Text& sought, int start, bool ignoreCase) {
  // Starts of 1, 0 or below all search from the first byte.
  const std::size_t from = start > 1 ? static_cast<std::size_t>(start) - 1 : 0;
  // This test comes before the empty-sought test, so an empty text, or a start past the end, gives
  // -1 even for an empty sought.
  if (from >= text.size()) return -1;
  // An empty sought returns 1, not start: "abc", "", 3 gives 1.
  if (sought.empty()) return 1;
  const std::size_t at = CharMatcher(View(sought), ignoreCase).FindFrom(View(text), from);
  // The 0-based offset becomes a 1-based position.
  return at == kNotFound ? -1 : static_cast<int>(at + 1);
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement,
                 bool caseSensitive) {
  // The result is a copy, so the argument itself is never changed.
  if (text.empty() || sought.empty()) return text;
  const std::string_view source = View(text);
  // The matcher takes a folding flag, which is the inverse of caseSensitive.
  const CharMatcher matcher(View(sought), !caseSensitive);
  Text result;
  result.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = matcher.FindFrom(source, pos);
    if (at == kNotFound) break;
    // Copies the bytes since the last match unchanged, trail bytes included.
    result.append(source.substr(pos, at - pos));
    result.append(replacement);
    // Resuming behind the match means replaced text is never rescanned: "aaa" with "aa" gives
    // "ba", and "ab" with "a" replaced by "aa" gives "aab".
    pos = at + sought.size();
  }
  result.append(source.substr(pos));
  return result;
}

TextArray SplitText(const Text& text, const Text& separator) {
  TextArray pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.Append(text);
    return pieces;
  }
  const std::string_view source = View(text);
  // Passing false means separators match with exact case only.
  const CharMatcher matcher(View(separator), false);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = matcher.FindFrom(source, pos);
    if (at == kNotFound) break;
    // Adjacent separators yield an empty piece: "a;;b" gives "a", "", "b".
    pieces.Append(Text(source.substr(pos, at - pos)));
    pos = at + separator.size();
  }
  // A separator at the very end adds no empty last piece: "a;b;" gives two pieces. ";" still gives
  // one empty piece, because the loop appended it.
  if (pos < source.size()) pieces.Append(Text(source.substr(pos)));
  return pieces;
}

Text TrimText(const Text& text) { return Text(text_internal::TrimBlanks(View(text))); }

Text RemoveSpaces(const Text& text) {
  const std::string_view source = View(text);
  Text result;
  result.reserve(source.size());
  for (std::size_t pos = 0; pos < source.size();) {
    // A nonzero result skips the whole blank. Otherwise the step is one full character, so an A1
    // trail byte never starts a blank: "\xB0\xA1\xA1\xA1" keeps "\xB0\xA1".
    const std::size_t blank = BlankLengthAt(source, pos);
    if (blank != 0) {
      pos += blank;
      continue;
    }
    const std::size_t length = CharLengthAt(source, pos);
    result.append(source.substr(pos, length));
    pos += length;
  }
  return result;
}

Text ToUpper(const Text& text) {
  Text result = text;
  for (std::size_t pos = 0; pos < result.size();) {
    const auto b = static_cast<unsigned char>(result[pos]);
    // Only bytes at character starts are tested, so a trail byte in 'a'..'z' is left unchanged.
    // The change keeps each byte's length, so the stepping on result stays aligned.
    if (b >= 'a' && b <= 'z') result[pos] = static_cast<char>(b - ('a' - 'A'));
    pos += CharLengthAt(View(result), pos);
  }
  return result;
}

int CompareText(const Text& first, const Text& second, bool caseSensitive) {
  const std::string_view a = View(first);
  const std::string_view b = View(second);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const unsigned ua = CompareUnitAt(a, i, caseSensitive);
    const unsigned ub = CompareUnitAt(b, j, caseSensitive);
    if (ua != ub) return ua < ub ? -1 : 1;
    // Each side steps by its own character length, because equal units imply equal lengths except
    // for a truncated lead at the end.
    i += CharLengthAt(a, i);
    j += CharLengthAt(b, j);
  }
  // With equal units up to the point where one text runs out, the longer text is the greater.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace dalvex
