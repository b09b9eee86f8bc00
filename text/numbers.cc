/*
 * Converts between Text and numbers. FoldFullWidth rewrites two-byte full-width forms as ASCII,
 * and ToInteger reads its folded result. NumberToText writes integers and doubles through
 * snprintf, RoundNumber rounds half away from zero, and DecimalInText accepts only a whole finite
 * decimal.
 */
#include "text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "text/char_scan.h"

namespace dalvex {

Text FoldFullWidth(const Text& text) {
  Text result;
  result.reserve(text.size());
  const std::string_view source = text_internal::View(text);
  // Single-byte characters are copied as they are; otherwise the two bytes at pos form one 16-bit
  // unit, with the lead byte high.
  for (std::size_t pos = 0; pos < source.size();) {
    if (text_internal::CharLengthAt(source, pos) == 1) {
      result.push_back(source[pos]);
      ++pos;
      continue;
    }
    const auto lead = static_cast<unsigned char>(source[pos]);
    const auto trail = static_cast<unsigned char>(source[pos + 1]);
    const unsigned unit = lead * 256u + trail;
    if (unit == 0xA1A1) {
      result.push_back(' ');
    } else if (unit == 0xA1AB) {
      result.push_back('~');
    } else if (unit == 0xA1EE || unit == 0xA1EF) {
      result.push_back('*');
    } else if (unit >= 0xA3A1 && unit <= 0xA3FE) {
      // The trail byte less 0x80 gives the ASCII byte, so the range A3A1..A3FE yields 0x21..0x7E.
      result.push_back(static_cast<char>(trail - 0x80));
    } else {
      result.append(source.substr(pos, 2));
    }
    pos += 2;
  }
  return result;
}

std::int32_t ToInteger(const Text& text) {
  const Text folded = FoldFullWidth(text);
  std::size_t pos = 0;
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (pos < folded.size() && isSpace(folded[pos])) ++pos;
  bool negative = false;
  if (pos < folded.size() && (folded[pos] == '+' || folded[pos] == '-')) {
    negative = folded[pos] == '-';
    ++pos;
  }
  // Unsigned arithmetic wraps around by definition; the conversion back to a
  // signed 32-bit value is modular as well.
  std::uint32_t value = 0;
  while (pos < folded.size() && folded[pos] >= '0' && folded[pos] <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(folded[pos] - '0');
    ++pos;
  }
  // Negation stays in unsigned arithmetic too: "-2147483649" reads 2147483649, and 0u minus that
  // is 2147483647, which the cast keeps.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

Text NumberToText(std::int32_t value) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
  return Text(buffer, static_cast<std::size_t>(n));
}

Text NumberToText(double value) {
  if (std::isnan(value)) return Text("--");
  if (std::isinf(value)) return Text(value > 0 ? "inf" : "-inf");
  char buffer[40];
  const int n = std::snprintf(buffer, sizeof buffer, "%.13g", value);
  return Text(buffer, static_cast<std::size_t>(n));
}

double RoundNumber(double value, int places) {
  // -0.0 compares equal to 0.0, so it returns here with its sign intact.
  if (value == 0.0 || std::isnan(value)) return value;
  const double magnitude = std::fabs(value);
  const double scale = std::pow(10.0, places);
  // Each step is stored into a double so that no extended precision sneaks in.
  const volatile double scaled = magnitude * scale;
  // For 1.005 at two places the scaled product lands just below 100.5; the nudge lifts it to 100.5
  // or above, so the result is 1.01 rather than 1.0.
  const volatile double nudged = scaled + 1e-12;
  // An infinite input gives an infinite whole and a NaN fraction that fails the 0.5 test, and it
  // is infinity again after dividing.
  const double whole = std::trunc(nudged);
  const double fraction = nudged - whole;
  const double rounded = fraction >= 0.5 ? whole + 1.0 : whole;
  const double result = rounded / scale;
  return value < 0 ? -result : result;
}

double DecimalInText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes no plus sign, so it is stripped here; a minus right after it would then be
  // read, which would make "+-1" a number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::numeric_limits<double>::quiet_NaN();
  }
  double number = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
  // Out-of-range text such as "1e999" fails with an error code, and the "inf" and "nan" that
  // from_chars accepts fail the finiteness test.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
      !std::isfinite(number)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return number;
}

}  // namespace dalvex
