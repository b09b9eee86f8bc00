/*
 * Evaluates x' A^-1 x without forming the inverse: A is reduced to upper-triangular form with row
 * swaps, A b = x is solved by back substitution, and the result is the dot product of x with b.
 */
#include "plan/quadratic_form.h"

#include <cmath>
#include <limits>
#include <utility>

namespace dalvex {

double InverseQuadraticForm(Matrix4 a, std::array<double, 4> x) {
  std::array<double, 4> b = x;
  for (std::size_t col = 0; col < 4; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < 4; ++row) {
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    }
    // The negated test also catches a NaN pivot; a column whose largest remaining entry is this
    // small makes A singular.
    if (!(std::fabs(a[pivot][col]) > 1e-300)) return std::numeric_limits<double>::quiet_NaN();
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (std::size_t row = col + 1; row < 4; ++row) {
      const double factor = a[row][col] / a[col][col];
      for (std::size_t k = col; k < 4; ++k) a[row][k] -= factor * a[col][k];
      b[row] -= factor * b[col];
    }
  }
  for (std::size_t col = 4; col-- > 0;) {
    for (std::size_t k = col + 1; k < 4; ++k) b[col] -= a[col][k] * b[k];
    b[col] /= a[col][col];
  }
  double form = 0;
  for (std::size_t i = 0; i < 4; ++i) form += x[i] * b[i];
  return form;
}

}  // namespace dalvex
