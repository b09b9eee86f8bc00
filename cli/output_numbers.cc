#include "cli/output_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dalvex {

double RoundedTo(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  // Beyond 2^52 a double has no fraction left to round.
  if (std::fabs(scaled) >= 4503599627370496.0) return value;
  return std::round(scaled) / scale;
}

double RoundedToDigits(double value, int digits) {
  if (!std::isfinite(value) || value == 0) return value;
  // printf's %.*e rounds to exactly that many significant digits, and its
  // text reads back as the nearest double.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
  return std::strtod(buffer, nullptr);
}

}  // namespace dalvex
