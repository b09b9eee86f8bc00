/*
 * Tests whether a fund's daily change depends on the weekday: dated Monday-to-Friday changes are
 * put in date order, averaged per weekday and given Newey-West standard errors; a Wald statistic
 * on the four differences to Friday and a tie-corrected Kruskal-Wallis H become p-values through
 * ChiSquareUpperTail. The Wald test needs every weekday present, and both need more than 10
 * changes.
 */
#include "plan/weekday_returns.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "plan/quadratic_form.h"
#include "query/weekday_statistics.h"

namespace dalvex {

namespace {

struct DailyChange {
  std::int32_t dayNumber;
  int weekday;
  double percent;
};

std::vector<DailyChange> ChangesInDateOrder(const HistoryDays& days) {
  std::vector<DailyChange> changes;
  for (const HistoryDay& day : days) {
    if (day.dayNumber == HistoryDay::kUndated || day.weekdayIndex < 0 || day.weekdayIndex > 4 ||
        !std::isfinite(day.changePercent)) {
      continue;
    }
    changes.push_back({day.dayNumber, day.weekdayIndex, day.changePercent});
  }
  std::stable_sort(changes.begin(), changes.end(), [](const DailyChange& a, const DailyChange& b) {
    return a.dayNumber < b.dayNumber;
  });
  // The sort is stable, so unique keeps, for each date, the first listed day that passed the
  // filters above.
  changes.erase(std::unique(changes.begin(), changes.end(),
                            [](const DailyChange& a, const DailyChange& b) {
                              return a.dayNumber == b.dayNumber;
                            }),
                changes.end());
  return changes;
}

using Matrix5 = std::array<std::array<double, 5>, 5>;

// The Newey-West covariance of the five means: the residuals' long-run
// covariance, weekday by weekday, over the counts.
Matrix5 NeweyWestCovariance(const std::vector<DailyChange>& changes,
                            const std::array<double, 5>& mean,
                            const std::array<std::int64_t, 5>& count, int lag) {
  std::vector<double> residual(changes.size());
  for (std::size_t t = 0; t < changes.size(); ++t) {
    residual[t] = changes[t].percent - mean[changes[t].weekday];
  }
  Matrix5 s{};
  for (int l = 0; l <= lag; ++l) {
    // Bartlett weights: with lag 2 they are 1, 2/3 and 1/3.
    const double weight = 1.0 - static_cast<double>(l) / (lag + 1);
    for (std::size_t t = 0; t + l < changes.size(); ++t) {
      const double product = weight * residual[t] * residual[t + l];
      const int a = changes[t].weekday;
      const int b = changes[t + l].weekday;
      s[a][b] += product;
      // A lagged product pairs two different days, so it feeds both the (a, b) and (b, a) cells;
      // lag 0 pairs a day with itself.
      if (l > 0) s[b][a] += product;
    }
  }
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 5; ++b) {
      // Dividing the summed products by both weekdays' counts turns them into the covariance of
      // the two means; the caller only gets here when every count is positive.
      s[a][b] /= static_cast<double>(count[a]) * static_cast<double>(count[b]);
    }
  }
  return s;
}

// The Wald statistic of Monday - Friday ... Thursday - Friday.
double EqualMeansStatistic(const std::array<double, 5>& mean, const Matrix5& covariance) {
  std::array<double, 4> difference{};
  Matrix4 v{};
  for (int i = 0; i < 4; ++i) {
    difference[i] = mean[i] - mean[4];
    for (int j = 0; j < 4; ++j) {
      // Cov(m_i - m_F, m_j - m_F) expanded from the five-mean covariance, F being Friday.
      v[i][j] = covariance[i][j] - covariance[i][4] - covariance[4][j] + covariance[4][4];
    }
  }
  return InverseQuadraticForm(v, difference);
}

// Kruskal-Wallis H over the weekdays that have days, corrected for ties.
std::pair<double, int> KruskalWallis(const std::vector<DailyChange>& changes) {
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&changes](std::size_t a, std::size_t b) {
    return changes[a].percent < changes[b].percent;
  });
  std::array<double, 5> rankSum{};
  std::array<std::int64_t, 5> count{};
  double ties = 0;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j < order.size() && changes[order[j]].percent == changes[order[i]].percent) ++j;
    // Positions i to j-1 share the mean of ranks i+1 to j: three equal values at positions 2 to 4
    // each get (3 + 5) / 2 = 4 and add 3^3 - 3 = 24 to the tie sum.
    const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
    const double tied = static_cast<double>(j - i);
    ties += tied * tied * tied - tied;
    for (std::size_t k = i; k < j; ++k) {
      rankSum[changes[order[k]].weekday] += rank;
      ++count[changes[order[k]].weekday];
    }
    i = j;
  }
  const double n = static_cast<double>(changes.size());
  int groups = 0;
  double h = 0;
  for (int w = 0; w < 5; ++w) {
    if (count[w] == 0) continue;
    ++groups;
    h += rankSum[w] * rankSum[w] / static_cast<double>(count[w]);
  }
  // H = 12 / (n(n+1)) x sum(R^2 / n_w) - 3(n+1), over the weekdays present.
  h = 12.0 / (n * (n + 1)) * h - 3.0 * (n + 1);
  const double correction = 1.0 - ties / (n * n * n - n);
  // The correction is 0 when every change is equal; then, or with fewer than two weekdays, H is
  // NaN.
  if (groups < 2 || !(correction > 0)) return {WeekdayReturns::kNaN, groups};
  return {h / correction, groups};
}

}  // namespace

WeekdayReturns ComputeWeekdayReturns(const HistoryDays& days) {
  WeekdayReturns result;
  const std::vector<DailyChange> changes = ChangesInDateOrder(days);
  std::array<double, 5> sum{};
  for (const DailyChange& change : changes) {
    sum[change.weekday] += change.percent;
    ++result.days[change.weekday];
  }
  bool everyWeekday = true;
  for (int w = 0; w < 5; ++w) {
    if (result.days[w] > 0) {
      result.meanPercent[w] = sum[w] / static_cast<double>(result.days[w]);
    } else {
      everyWeekday = false;
    }
  }
  const double t = static_cast<double>(changes.size());
  // The lag grows slowly with the sample: 1000 changes give floor(4 x 10^(2/9)) = floor(6.67) = 6.
  result.lag = static_cast<int>(std::floor(4.0 * std::pow(t / 100.0, 2.0 / 9.0)));
  if (everyWeekday && changes.size() > 10) {
    const Matrix5 covariance =
        NeweyWestCovariance(changes, result.meanPercent, result.days, result.lag);
    for (int w = 0; w < 5; ++w) {
      // A NaN or negative diagonal leaves that standard error as it was.
      if (covariance[w][w] >= 0) result.standardError[w] = std::sqrt(covariance[w][w]);
    }
    result.waldStatistic = EqualMeansStatistic(result.meanPercent, covariance);
    result.waldPValue = ChiSquareUpperTail(result.waldStatistic, 4);
  }
  if (changes.size() > 10) {
    const auto [h, groups] = KruskalWallis(changes);
    result.kruskalWallis = h;
    // Degrees of freedom are the weekdays present minus one.
    result.kruskalWallisPValue = ChiSquareUpperTail(h, groups - 1);
  }
  return result;
}

}  // namespace dalvex
