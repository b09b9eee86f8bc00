#include "plan/effect_bootstrap.h"

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

#include "plan/quadratic_form.h"

namespace dalvex {

namespace {

// Running totals over the weeks, so that any block's sums cost five
// subtractions.
struct WeekTotals {
  std::vector<std::array<double, 5>> sum;          // sum[k]: weeks before k
  std::vector<std::array<std::int64_t, 5>> count;  // likewise

  explicit WeekTotals(const std::vector<DeviationWeek>& weeks)
      : sum(weeks.size() + 1), count(weeks.size() + 1) {
    for (std::size_t k = 0; k < weeks.size(); ++k) {
      for (std::size_t w = 0; w < 5; ++w) {
        sum[k + 1][w] = sum[k][w] + weeks[k].sum[w];
        count[k + 1][w] = count[k][w] + weeks[k].count[w];
      }
    }
  }
};

// A whole number below `bound` with equal chance, drawn the same way on
// every platform (the standard distributions are not specified bit for bit).
std::uint64_t Below(std::mt19937_64& engine, std::uint64_t bound) {
  const std::uint64_t limit = std::mt19937_64::max() - std::mt19937_64::max() % bound;
  std::uint64_t draw = 0;
  do {
    draw = engine();
  } while (draw >= limit);
  return draw % bound;
}

// The estimate plus and minus the t quantile times the resamples' standard
// deviation (resamples that are not numbers left out).
std::pair<double, double> TInterval(double estimate, const std::vector<double>& values,
                                    double tQuantile) {
  double sum = 0, squares = 0;
  std::size_t n = 0;
  for (const double value : values) {
    if (!std::isfinite(value)) continue;
    sum += value;
    ++n;
  }
  if (n < 2 || !std::isfinite(estimate)) return {WeekdayEffects::kNaN, WeekdayEffects::kNaN};
  const double mean = sum / static_cast<double>(n);
  for (const double value : values) {
    if (std::isfinite(value)) squares += (value - mean) * (value - mean);
  }
  const double spread = tQuantile * std::sqrt(squares / static_cast<double>(n - 1));
  return {estimate - spread, estimate + spread};
}

// The Wald statistic of the differences to Friday, with the covariance of
// their resampled values.
double WaldStatistic(const std::array<double, 5>& effect,
                     const std::vector<std::array<double, 5>>& resampled) {
  std::array<double, 4> mean{};
  std::vector<std::array<double, 4>> differences;
  for (const auto& effects : resampled) {
    std::array<double, 4> difference{};
    bool finite = true;
    for (std::size_t w = 0; w < 4; ++w) {
      difference[w] = effects[w] - effects[4];
      finite = finite && std::isfinite(difference[w]);
    }
    if (!finite) continue;
    differences.push_back(difference);
    for (std::size_t w = 0; w < 4; ++w) mean[w] += difference[w];
  }
  if (differences.size() < 10) return WeekdayEffects::kNaN;
  for (double& value : mean) value /= static_cast<double>(differences.size());
  Matrix4 covariance{};
  for (const auto& difference : differences) {
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = 0; j < 4; ++j) {
        covariance[i][j] += (difference[i] - mean[i]) * (difference[j] - mean[j]);
      }
    }
  }
  for (auto& row : covariance) {
    for (double& value : row) value /= static_cast<double>(differences.size() - 1);
  }
  std::array<double, 4> observed{};
  for (std::size_t w = 0; w < 4; ++w) observed[w] = effect[w] - effect[4];
  return InverseQuadraticForm(covariance, observed);
}

// P(T2 >= statistic) for Hotelling's T2 of 4 differences whose covariance
// was estimated from `n` independent pieces: (n - 4) / (4 (n - 1)) T2 is
// F(4, n - 4) distributed.
double HotellingPValue(double statistic, std::size_t pieces) {
  if (!std::isfinite(statistic) || statistic < 0 || pieces <= 4) return WeekdayEffects::kNaN;
  const double n = static_cast<double>(pieces);
  const boost::math::fisher_f distribution(4.0, n - 4.0);
  return boost::math::cdf(
      boost::math::complement(distribution, statistic * (n - 4.0) / (4.0 * (n - 1.0))));
}

}  // namespace

WeekdayEffects EstimateWeekdayEffects(const std::vector<DeviationWeek>& weeks,
                                      const BootstrapSettings& settings) {
  WeekdayEffects result;
  const WeekTotals totals(weeks);
  const std::size_t weekCount = weeks.size();
  result.weeks = static_cast<std::int64_t>(weekCount);
  result.orders = totals.count[weekCount];
  result.effect = EffectsOf(totals.sum[weekCount], totals.count[weekCount]);
  for (int w = 0; w < 5; ++w) {
    if (!std::isfinite(result.effect[w])) continue;
    if (result.best < 0 || result.effect[w] > result.effect[result.best]) result.best = w;
    if (result.worst < 0 || result.effect[w] < result.effect[result.worst]) result.worst = w;
  }
  if (result.best >= 0) {
    result.bestMinusWorst = result.effect[result.best] - result.effect[result.worst];
  }
  if (result.weeks < kFewestWeeksForIntervals || settings.resamples < 1 || result.best < 0) {
    return result;
  }

  const std::size_t block =
      settings.blockWeeks > 0
          ? std::min<std::size_t>(static_cast<std::size_t>(settings.blockWeeks), weekCount)
          : std::max<std::size_t>(1, static_cast<std::size_t>(
                                         std::lround(std::cbrt(static_cast<double>(weekCount)))));
  result.blockWeeks = static_cast<int>(block);
  result.resamples = settings.resamples;
  std::mt19937_64 engine(settings.seed);
  std::vector<std::array<double, 5>> resampled;
  resampled.reserve(static_cast<std::size_t>(settings.resamples));
  for (int r = 0; r < settings.resamples; ++r) {
    std::array<double, 5> sum{};
    std::array<std::int64_t, 5> count{};
    const auto add = [&](std::size_t from, std::size_t to) {
      for (std::size_t w = 0; w < 5; ++w) {
        sum[w] += totals.sum[to][w] - totals.sum[from][w];
        count[w] += totals.count[to][w] - totals.count[from][w];
      }
    };
    for (std::size_t drawn = 0; drawn < weekCount; drawn += block) {
      // A block may start at any week and wraps past the last to the first,
      // so every week is drawn equally often.
      const auto from = static_cast<std::size_t>(Below(engine, weekCount));
      const std::size_t length = std::min(block, weekCount - drawn);
      if (from + length <= weekCount) {
        add(from, from + length);
      } else {
        add(from, weekCount);
        add(0, from + length - weekCount);
      }
    }
    resampled.push_back(EffectsOf(sum, count));
  }

  // The spread of the resamples is an estimate made of about weeks / b
  // independent blocks: the intervals take the t quantile of as many
  // degrees of freedom, the joint test the F of as many, so that few
  // blocks give honestly wider answers.
  const std::size_t blocks = std::max<std::size_t>(weekCount / block, 2);
  const double t =
      boost::math::quantile(boost::math::students_t(static_cast<double>(blocks - 1)), 0.975);
  std::vector<double> values(resampled.size());
  for (std::size_t w = 0; w < 5; ++w) {
    for (std::size_t r = 0; r < resampled.size(); ++r) values[r] = resampled[r][w];
    std::tie(result.low[w], result.high[w]) = TInterval(result.effect[w], values, t);
  }
  for (std::size_t r = 0; r < resampled.size(); ++r) {
    values[r] = resampled[r][result.best] - resampled[r][result.worst];
  }
  std::tie(result.bestMinusWorstLow, result.bestMinusWorstHigh) =
      TInterval(result.bestMinusWorst, values, t);
  result.jointStatistic = WaldStatistic(result.effect, resampled);
  result.jointPValue = HotellingPValue(result.jointStatistic, blocks);
  return result;
}

}  // namespace dalvex
