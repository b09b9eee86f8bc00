/*
 * Implements the character-aware search and the trimming of blanks. CharMatcher builds a failure
 * table for its pattern once. FindFrom then runs it over the text and accepts a match only where
 * the character-by-character walk lands exactly on the match start. BlankLengthAt recognises a
 * space or the two-byte full-width space. TrimBlanks combines it with CharLengthAt to strip blanks
 * from both ends without splitting a two-byte character.
 */
#include "text/char_scan.h"

#include <cstring>

#include "platform/codepage/gbk_chars.h"

namespace dalvex {

namespace text_internal {

CharMatcher::CharMatcher(std::string_view pattern, bool ignoreCase) : ignoreCase_(ignoreCase) {
  pattern_.reserve(pattern.size());
  // Pattern bytes are stored already folded, so later comparisons only have to fold the text side.
  for (char c : pattern) pattern_.push_back(Byte(c));
  failure_.assign(pattern_.size(), 0);
  std::size_t k = 0;
  for (std::size_t i = 1; i < pattern_.size(); ++i) {
    while (k > 0 && pattern_[i] != pattern_[k]) k = failure_[k - 1];
    if (pattern_[i] == pattern_[k]) ++k;
    // failure_[i] is the length of the longest proper prefix of the pattern that also ends at i.
    // For example, "abab" gives 0, 0, 1, 2.
    failure_[i] = k;
  }
}

// With no partial match in progress, jump to the next byte that can begin a
// match (memchr when only one byte value can).
std::size_t CharMatcher::SkipToFirstByte(std::string_view text, std::size_t i) const {
  const unsigned char first = pattern_[0];
  const bool letter = ignoreCase_ && first >= 'a' && first <= 'z';
  if (!letter) {
    // FindFrom has already rejected an empty pattern and guarantees i < text.size(), so both
    // pattern_[0] and the memchr range are valid.
    const void* hit = std::memchr(text.data() + i, first, text.size() - i);
    return hit == nullptr ? text.size()
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
  }
  // With folding, the text may hold either case of a lowercase first byte, and memchr can look for
  // only one value, so both forms are tested byte by byte.
  const unsigned char upper = static_cast<unsigned char>(first - ('a' - 'A'));
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == first || b == upper) break;
    ++i;
  }
  return i;
}

std::size_t CharMatcher::FindFrom(std::string_view text, std::size_t from) const {
  const std::size_t m = pattern_.size();
  const std::size_t n = text.size();
  if (m == 0 || from >= n || n - from < m) return kNotFound;
  std::size_t step = from;  // the next character start of the scan
  std::size_t matched = 0;
  std::size_t i = from;
  while (i < n) {
    if (matched == 0) {
      i = SkipToFirstByte(text, i);
      if (i >= n) break;
    }
    const unsigned char c = Byte(text[i]);
    while (matched > 0 && c != pattern_[matched]) matched = failure_[matched - 1];
    if (c == pattern_[matched]) ++matched;
    ++i;
    if (matched == m) {
      const std::size_t candidate = i - m;
      while (step < candidate) step += CharLengthAt(text, step);
      if (step == candidate) return candidate;
      // A rejected match falls back through the failure table instead of restarting, so an
      // overlapping later match is still found.
      matched = failure_[matched - 1];
    }
  }
  return kNotFound;
}

std::size_t BlankLengthAt(std::string_view text, std::size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b == ' ') return 1;
  // A lead byte in last place, with no following byte, is not a blank.
  if (b == platform::gbk::kFullWidthSpaceLead && pos + 1 < text.size() &&
      static_cast<unsigned char>(text[pos + 1]) == platform::gbk::kFullWidthSpaceTrail) {
    return 2;
  }
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t blank = BlankLengthAt(text, begin);
    if (blank == 0) break;
    begin += blank;
  }
  // Walk the rest by characters, remembering where the latest unbroken run
  // of blanks began; a run that reaches the end is cut off.
  std::size_t runStart = text.size();
  // Example: "a  " keeps begin at 0, starts a run at 1 and is still in the run at the end, so end
  // is 1 and the result is "a".
  bool inRun = false;
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t blank = BlankLengthAt(text, pos);
    if (blank != 0) {
      if (!inRun) runStart = pos;
      inRun = true;
      pos += blank;
    } else {
      inRun = false;
      // Stepping over a whole character means the byte after a lead byte is never tested as a
      // blank on its own.
      pos += CharLengthAt(text, pos);
    }
  }
  const std::size_t end = inRun ? runStart : text.size();
  return text.substr(begin, end - begin);
}

}  // namespace text_internal

}  // namespace dalvex
