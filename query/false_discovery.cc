/*
 * Turns p-values into Benjamini-Hochberg q-values by ranking the real ones and walking from the
 * highest rank down with a running minimum; the Benjamini-Yekutieli values scale those by a
 * harmonic sum over the same count of real p-values.
 */
#include "query/false_discovery.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace dalvex {

std::vector<double> BenjaminiHochbergQValues(const std::vector<double>& pValues) {
  // Every slot starts NaN, so a NaN p-value's slot is simply never written.
  std::vector<double> q(pValues.size(), std::numeric_limits<double>::quiet_NaN());
  std::vector<std::size_t> order;
  order.reserve(pValues.size());
  for (std::size_t i = 0; i < pValues.size(); ++i) {
    if (!std::isnan(pValues[i])) order.push_back(i);
  }
  // Ties keep their input order, so equal p-values get equal q-values
  // either way (the running minimum below makes them so).
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return pValues[a] < pValues[b]; });
  const double m = static_cast<double>(order.size());
  // Starting the running minimum at 1.0 is what caps every q-value at 1.
  double running = 1.0;
  // With m = 3 and sorted p 0.01, 0.9, 0.95: rank 3 gives 0.95, rank 2 gives min(0.95, 1.35) =
  // 0.95, rank 1 gives 0.03.
  for (std::size_t rank = order.size(); rank > 0; --rank) {
    const std::size_t i = order[rank - 1];
    // A p-value below 0 counts as 0, one above 1 as 1.
    const double p = std::clamp(pValues[i], 0.0, 1.0);
    running = std::min(running, p * m / static_cast<double>(rank));
    q[i] = running;
  }
  return q;
}

std::vector<double> BenjaminiYekutieliQValues(const std::vector<double>& pValues) {
  std::vector<double> q = BenjaminiHochbergQValues(pValues);
  double harmonic = 0;
  std::size_t tested = 0;
  for (const double p : pValues) tested += std::isnan(p) ? 0 : 1;
  // With no real p-value the sum stays 0, but every q is then NaN and nothing is scaled.
  for (std::size_t i = 1; i <= tested; ++i) harmonic += 1.0 / static_cast<double>(i);
  for (double& value : q) {
    if (!std::isnan(value)) value = std::min(1.0, value * harmonic);
  }
  return q;
}

}  // namespace dalvex
