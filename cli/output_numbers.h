#pragma once
// The figures of CSV and JSON output, rounded to a stated precision so no
// binary noise shows (0.335, never 0.33499999999999996):
//   percentages (rise, fall, mean and median change)  2 or 4 decimals, below
//   shares and their interval, chi-square             4 decimals
//   p-values                                           6 significant digits
// A p-value keeps significant digits rather than decimals, so a very small
// one is never written as 0. NaN stays NaN (written as empty or null).

namespace dalvex {

inline constexpr int kPercentDecimals = 2;  // the window's own rounding
inline constexpr int kChangeDecimals = 4;   // mean and median day change, in percent
inline constexpr int kShareDecimals = 4;    // rise share and its interval
inline constexpr int kStatisticDecimals = 4;
inline constexpr int kPValueDigits = 6;
inline constexpr int kMoneyDecimals = 2;  // yuan
inline constexpr int kCostDecimals = 6;   // a unit's average cost, first day = 1

// `value` rounded half away from zero to `decimals` places.
double RoundedTo(double value, int decimals);
// `value` rounded to `digits` significant digits.
double RoundedToDigits(double value, int digits);

}  // namespace dalvex
