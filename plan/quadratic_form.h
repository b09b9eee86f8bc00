#pragma once
// x' A^-1 x for a 4 x 4 covariance A, the heart of a Wald test on four
// differences, by Gaussian elimination with partial pivoting.

#include <array>

namespace dalvex {

using Matrix4 = std::array<std::array<double, 4>, 4>;

// NaN when A is singular.
double InverseQuadraticForm(Matrix4 a, std::array<double, 4> x);

}  // namespace dalvex
