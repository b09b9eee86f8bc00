#pragma once
// Many funds tested at once: at a p-value threshold of 0.05, one fund in
// twenty with no weekday effect at all looks like it has one. The
// Benjamini-Hochberg q-value of a test is the smallest false discovery rate
// at which it would still count as a discovery: calling every fund with
// q <= 0.05 a weekday effect keeps the expected share of false ones among
// them at 5% at most.

#include <vector>

namespace dalvex {

// The q-value of each p-value, in the same order. A NaN p-value (no test
// was possible) takes no part and gets a NaN q-value; the others are ranked
// among themselves: q(i) = min over ranks j >= rank(i) of p(j) * m / j,
// capped at 1, where m is the number of real p-values.
std::vector<double> BenjaminiHochbergQValues(const std::vector<double>& pValues);

// The Benjamini-Yekutieli q-values: Benjamini-Hochberg's times
// 1 + 1/2 + ... + 1/m, capped at 1. They keep the false discovery rate
// whatever the dependence between the tests, as between funds that move
// with the same market; the price is fewer discoveries.
std::vector<double> BenjaminiYekutieliQValues(const std::vector<double>& pValues);

}  // namespace dalvex
