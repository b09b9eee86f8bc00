/*
 * Checks that RoundedTo and RoundedToDigits give doubles whose shortest text, as fmt prints it,
 * shows the intended digits with no binary noise, that p-values keep six significant digits, and
 * that NaN passes through both.
 */
#include "cli/output_numbers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dalvex {
namespace {

// What the outputs write: fmt prints the shortest text that reads back.
std::string Written(double value) { return fmt::format("{}", value); }

TEST(OutputNumbers, LeaveNoBinaryNoise) {
  const struct {
    double value;
    int decimals;
    const char* written;
  } cases[] = {
      {0.33499999999999996, 4, "0.335"},
      {1.0 / 3.0 * 100.0, 2, "33.33"},
      {2.0 / 3.0, 4, "0.6667"},
      {-0.123456789, 4, "-0.1235"},
      {58.333333333333336, 2, "58.33"},
      {0.0, 4, "0"},
      {12.5, 2, "12.5"},
      {1e300, 4, "1e+300"},
  };
  // E.g. 1.0 / 3.0 * 100.0 at 2 decimals gives 33.33; 1e300 scaled by 10^4 exceeds 2^52, so it
  // comes back unchanged and prints as 1e+300.
  for (const auto& c : cases) EXPECT_EQ(Written(RoundedTo(c.value, c.decimals)), c.written);
}

TEST(OutputNumbers, PValuesKeepSignificantDigits) {
  EXPECT_EQ(Written(RoundedToDigits(0.043211987654, kPValueDigits)), "0.043212");
  EXPECT_EQ(Written(RoundedToDigits(1.23456789e-12, kPValueDigits)), "1.23457e-12");
  EXPECT_EQ(Written(RoundedToDigits(1.0, kPValueDigits)), "1");
  // Zero takes the early return, so it is compared as a number, not as text.
  EXPECT_EQ(RoundedToDigits(0.0, kPValueDigits), 0.0);
}

TEST(OutputNumbers, NaNStaysNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(RoundedTo(nan, 2)));
  EXPECT_TRUE(std::isnan(RoundedToDigits(nan, 6)));
}

}  // namespace
}  // namespace dalvex
