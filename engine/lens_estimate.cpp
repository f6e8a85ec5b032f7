#include "engine/lens_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvel {
namespace {

using ChainMask = uint32_t;  // bit i: chain i takes part
static_assert(kLensMaxChains <= 32);

// Each chain is cut into at most this many runs of neighbouring points, and each run's mean point
// stands for it: the bowing of a side shows in a few dozen points, and the mean of a run of a
// tracer's points is steadier than any of them.
constexpr int kSamplesPerChain = 48;

// Steps of the coarse scan over lambda before the golden-section search narrows the best step down
// to kLambdaTolerance.
constexpr double kScanStep = 0.1;
constexpr double kLambdaTolerance = 1e-4;
// Step of the numerical second derivative that gives the error of lambda.
constexpr double kCurvatureStep = 0.01;

// One sample in units of the lens's norm from its centre, with its squared radius: the division
// model only scales it by 1 / (1 + lambda s + lambda2 s^2).
struct Sample {
  double x, y, s;
};

struct Samples {
  std::array<cv::Point2d, kLensMaxChains * kSamplesPerChain> shown;  // the runs' mean points, px
  std::array<Sample, kLensMaxChains * kSamplesPerChain> all;  // the same about the lens's centre
  std::array<int, kLensMaxChains + 1> start{};  // chain i: all[start[i]] up to all[start[i + 1]]
  double largestS = 0.0;                        // the largest squared radius among them
};

// Whether the model keeps the order of radii out to squared radius sMax: the ideal radius
// r / (1 + lambda s + lambda2 s^2) must grow with r there. Beyond, it folds the picture over,
// and folded chains can look straight.
bool KeepsOrder(double lambda, double lambda2, double sMax) {
  constexpr int kChecks = 16;
  for (int i = 0; i <= kChecks; ++i) {
    const double s = sMax * i / kChecks;
    if (1.0 + s * (lambda + s * lambda2) <= 0.0) return false;
    if (1.0 - s * (lambda + 3.0 * s * lambda2) <= 0.0) return false;
  }
  return true;
}

// The samples about the lens's centre, in units of its norm.
void Centre(const LensModel& lens, Samples& out) {
  out.largestS = 0.0;
  for (int k = 0; k < out.start.back(); ++k) {
    const cv::Point2d p = (out.shown[k] - lens.centre) / lens.norm;
    out.all[k] = {p.x, p.y, p.x * p.x + p.y * p.y};
    out.largestS = std::max(out.largestS, out.all[k].s);
  }
}

void Prepare(std::span<const EdgeChain> chains, const LensModel& base, Samples& out) {
  int n = 0;
  for (size_t i = 0; i < chains.size(); ++i) {
    out.start[i] = n;
    const EdgeChain& chain = chains[i];
    const size_t runs = std::min<size_t>(chain.size(), kSamplesPerChain);
    for (size_t r = 0; r < runs; ++r) {
      const size_t from = r * chain.size() / runs, to = (r + 1) * chain.size() / runs;
      cv::Point2d sum;
      for (size_t k = from; k < to; ++k) sum += cv::Point2d(chain[k]);
      out.shown[n++] = sum / static_cast<double>(to - from);
    }
  }
  // The entries past the last chain all end it, so that start.back() counts the samples.
  std::fill(out.start.begin() + static_cast<std::ptrdiff_t>(chains.size()), out.start.end(), n);
  Centre(base, out);
}

// Weighted sums of points.
struct Moments {
  double w = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;
  void Add(double px, double py, double weight) {
    w += weight;
    x += weight * px;
    y += weight * py;
    xx += weight * px * px;
    xy += weight * px * py;
    yy += weight * py * py;
  }
};

// The total-least-squares line of the moments: through their mean, with the unit normal of least
// spread.
struct Line {
  double mx = 0, my = 0, nx = 0, ny = 1;
  double Distance(double px, double py) const { return (px - mx) * nx + (py - my) * ny; }
};

Line LineOf(const Moments& m) {
  Line line;
  line.mx = m.x / m.w;
  line.my = m.y / m.w;
  const double sxx = m.xx / m.w - line.mx * line.mx;
  const double sxy = m.xy / m.w - line.mx * line.my;
  const double syy = m.yy / m.w - line.my * line.my;
  const double along = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  line.nx = -std::sin(along);
  line.ny = std::cos(along);
  return line;
}

// What one chain contributes at one lens; distances in pixels.
struct ChainFit {
  double cost = 0;     // robust (Cauchy) loss of the distances from the chain's line, pixels^2
  double squares = 0;  // Cauchy-weighted sum of squared distances, pixels^2
  double weights = 0;
};

double CauchyWeight(double d, double c) {
  return 1.0 / (1.0 + (d / c) * (d / c));
}

struct Problem {
  std::span<const EdgeChain> chains;
  const LensEstimateOptions& options;
  LensModel base;
  const Samples& samples;
  ChainMask mask = 0;

  LensModel Lens(double lambda, double lambda2) const {
    LensModel lens = base;
    lens.lambda = lambda;
    lens.lambda2 = lambda2;
    return lens;
  }

  // Undistorts the chain's samples (in pixels, from the centre) and fits their line twice:
  // plainly, then with Cauchy weights from the first line; the distances from the second line
  // make the cost.
  ChainFit FitChain(size_t chain, double lambda, double lambda2) const {
    constexpr int kMax = kSamplesPerChain;
    std::array<double, kMax> ux, uy;
    const int from = samples.start[chain], n = samples.start[chain + 1] - from;
    Moments plain;
    for (int k = 0; k < n; ++k) {
      const Sample& p = samples.all[from + k];
      const double scale = base.norm * IdealScale(base.form, lambda, lambda2, p.s);
      ux[k] = p.x * scale;
      uy[k] = p.y * scale;
      plain.Add(ux[k], uy[k], 1.0);
    }
    const double c = options.robustPixels;
    const Line first = LineOf(plain);
    if (std::isinf(c)) {
      // Plain least squares: the first line is the fit, every point weighs alike.
      ChainFit fit;
      for (int k = 0; k < n; ++k) {
        const double d = first.Distance(ux[k], uy[k]);
        fit.squares += d * d;
      }
      fit.cost = fit.squares;
      fit.weights = n;
      return fit;
    }
    Moments weighted;
    for (int k = 0; k < n; ++k) {
      weighted.Add(ux[k], uy[k], CauchyWeight(first.Distance(ux[k], uy[k]), c));
    }
    const Line second = LineOf(weighted);
    ChainFit fit;
    for (int k = 0; k < n; ++k) {
      const double d = second.Distance(ux[k], uy[k]);
      const double w = CauchyWeight(d, c);
      fit.cost += c * c * std::log1p((d / c) * (d / c));
      fit.squares += w * d * d;
      fit.weights += w;
    }
    return fit;
  }

  ChainFit Fit(double lambda, double lambda2) const {
    ChainFit sum;
    for (size_t i = 0; i < chains.size(); ++i) {
      if (!(mask >> i & 1)) continue;
      const ChainFit f = FitChain(i, lambda, lambda2);
      sum.cost += f.cost;
      sum.squares += f.squares;
      sum.weights += f.weights;
    }
    return sum;
  }
  double Cost(double lambda, double lambda2) const {
    if (base.form == LensForm::kDivision && !KeepsOrder(lambda, lambda2, samples.largestS)) {
      return std::numeric_limits<double>::infinity();
    }
    const double cost = Fit(lambda, lambda2).cost;
    // The polynomial folds over before the farthest sample: no lens of the range.
    return std::isnan(cost) ? std::numeric_limits<double>::infinity() : cost;
  }
};

// The minimum of f over [low, high]: a scan in steps of scanStep, then a golden-section search
// between the neighbours of the best step, down to `tolerance`.
template <typename F>
double Minimise(F f, double low, double high, double scanStep = kScanStep,
                double tolerance = kLambdaTolerance) {
  const int steps = std::max(1, static_cast<int>(std::ceil((high - low) / scanStep)));
  const double step = (high - low) / steps;
  int best = 0;
  double bestCost = f(low);
  for (int i = 1; i <= steps; ++i) {
    const double cost = f(low + i * step);
    if (cost < bestCost) bestCost = cost, best = i;
  }
  double a = low + std::max(0, best - 1) * step, b = low + std::min(steps, best + 1) * step;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  double x1 = b - g * (b - a), x2 = a + g * (b - a);
  double f1 = f(x1), f2 = f(x2);
  while (b - a > tolerance) {
    if (f1 < f2) {
      b = x2, x2 = x1, f2 = f1;
      x1 = b - g * (b - a), f1 = f(x1);
    } else {
      a = x1, x1 = x2, f1 = f2;
      x2 = a + g * (b - a), f2 = f(x2);
    }
  }
  return 0.5 * (a + b);
}

// Newton steps on both terms from the one-term fit, with the gradient and Hessian of the cost
// taken from differences: the cost is close to a quadratic there, and the two terms trade against
// each other so strongly that a search along one at a time would crawl.
void RefineBothTerms(const Problem& problem, double& lambda, double& lambda2) {
  const LensEstimateOptions& o = problem.options;
  constexpr double h1 = 0.005, h2 = 0.01;
  constexpr int kMaxSteps = 12;
  auto cost = [&](double l1, double l2) {
    return problem.Cost(std::clamp(l1, o.lambdaLow, o.lambdaHigh),
                        std::clamp(l2, o.lambda2Low, o.lambda2High));
  };
  double f = cost(lambda, lambda2);
  for (int step = 0; step < kMaxSteps; ++step) {
    const double fp1 = cost(lambda + h1, lambda2), fm1 = cost(lambda - h1, lambda2);
    const double fp2 = cost(lambda, lambda2 + h2), fm2 = cost(lambda, lambda2 - h2);
    const double fpp = cost(lambda + h1, lambda2 + h2);
    const double g1 = (fp1 - fm1) / (2 * h1), g2 = (fp2 - fm2) / (2 * h2);
    const double a = (fp1 - 2 * f + fm1) / (h1 * h1), c = (fp2 - 2 * f + fm2) / (h2 * h2);
    const double b = (fpp - fp1 - fp2 + f) / (h1 * h2);
    const double det = a * c - b * b;
    if (!(a > 0 && det > 0)) break;
    double d1 = -(c * g1 - b * g2) / det, d2 = -(a * g2 - b * g1) / det;
    bool moved = false;
    for (int halving = 0; halving < 6 && !moved; ++halving, d1 /= 2, d2 /= 2) {
      const double n1 = std::clamp(lambda + d1, o.lambdaLow, o.lambdaHigh);
      const double n2 = std::clamp(lambda2 + d2, o.lambda2Low, o.lambda2High);
      const double fn = cost(n1, n2);
      if (fn < f) {
        moved = true;
        f = fn;
        d1 = n1 - lambda, d2 = n2 - lambda2;
        lambda = n1, lambda2 = n2;
      }
    }
    if (!moved || std::hypot(d1, d2) < kLambdaTolerance) break;
  }
}

// Fits lambda (and lambda2 when asked) for the chains of the mask.
LensModel Fit(const Problem& problem) {
  const LensEstimateOptions& o = problem.options;
  double lambda =
      Minimise([&](double l) { return problem.Cost(l, 0.0); }, o.lambdaLow, o.lambdaHigh);
  double lambda2 = 0.0;
  if (o.fitLambda2 && o.scanLambda2) {
    constexpr double kLambda2Step = 0.1;
    double best = problem.Cost(lambda, lambda2);
    for (double l2 = o.lambda2Low; l2 <= o.lambda2High + 1e-9; l2 += kLambda2Step) {
      const double l =
          Minimise([&](double x) { return problem.Cost(x, l2); }, o.lambdaLow, o.lambdaHigh);
      const double cost = problem.Cost(l, l2);
      if (cost < best) best = cost, lambda = l, lambda2 = l2;
    }
  }
  if (o.fitLambda2 || std::abs(lambda) >= o.secondTermFrom) {
    RefineBothTerms(problem, lambda, lambda2);
  }
  return problem.Lens(lambda, lambda2);
}

// Moves the distortion centre, one axis at a time, to where the chains come out straightest,
// refitting the lens's terms after each round. `samples` is what `problem` reads.
LensModel FitCentre(Problem& problem, Samples& samples, LensModel lens) {
  const double reach = problem.options.centreReachPixels;
  const double step = reach / 4.0, tolerance = problem.options.centreTolerancePixels;
  const cv::Point2d start = problem.base.centre;
  for (int round = 0; round < problem.options.centreRounds; ++round) {
    for (int axis = 0; axis < 2; ++axis) {
      auto cost = [&](double offset) {
        LensModel moved = lens;
        (axis == 0 ? moved.centre.x : moved.centre.y) = (axis == 0 ? start.x : start.y) + offset;
        Centre(moved, samples);
        return problem.Cost(lens.lambda, lens.lambda2);
      };
      const double offset = Minimise(cost, -reach, reach, step, tolerance);
      (axis == 0 ? lens.centre.x : lens.centre.y) = (axis == 0 ? start.x : start.y) + offset;
    }
    Centre(lens, samples);
    problem.base.centre = lens.centre;
    if (problem.options.scanLambda2) {
      // Both terms from where they were: the centre moves them little, and a scan of the second
      // term again would cost many fits.
      double lambda = lens.lambda, lambda2 = lens.lambda2;
      RefineBothTerms(problem, lambda, lambda2);
      lens = problem.Lens(lambda, lambda2);
    } else {
      lens = Fit(problem);
    }
  }
  return lens;
}

double Rms(const ChainFit& fit) {
  return fit.weights > 0 ? std::sqrt(fit.squares / fit.weights) : 0.0;
}

}  // namespace

LensEstimate EstimateLens(std::span<const EdgeChain> chains, cv::Size picture,
                          const LensEstimateOptions& options) {
  LensEstimate out;
  out.lens = IdealLens(picture);
  out.lens.form = options.form;
  chains = chains.first(std::min<size_t>(chains.size(), kLensMaxChains));
  Samples samples;
  Prepare(chains, out.lens, samples);
  Problem problem{chains, options, out.lens, samples};
  for (size_t i = 0; i < chains.size(); ++i) {
    if (static_cast<int>(chains[i].size()) >= std::max(3, options.minChainPoints)) {
      problem.mask |= ChainMask{1} << i;
    }
  }
  if (problem.mask == 0) return out;

  // Fit, then leave out the chain that the lens leaves most bent while it is bent beyond what
  // the lens explains, and fit again.
  LensModel lens = Fit(problem);
  while (std::popcount(problem.mask) > 2) {
    int worst = -1;
    double worstRms = options.maxChainResidual;
    for (size_t i = 0; i < chains.size(); ++i) {
      if (!(problem.mask >> i & 1)) continue;
      const double rms = Rms(problem.FitChain(i, lens.lambda, lens.lambda2));
      if (rms > worstRms) worstRms = rms, worst = static_cast<int>(i);
    }
    if (worst < 0) break;
    problem.mask &= ~(ChainMask{1} << worst);
    ++out.chainsLeftOut;
    lens = Fit(problem);
  }

  if (options.fitCentre) lens = FitCentre(problem, samples, lens);

  out.lens = lens;
  out.chainsUsed = std::popcount(problem.mask);
  for (size_t i = 0; i < chains.size(); ++i) {
    if (problem.mask >> i & 1) out.points += static_cast<int>(chains[i].size());
  }
  const ChainFit fit = problem.Fit(lens.lambda, lens.lambda2);
  out.residual = Rms(fit);
  out.uncorrectedResidual = Rms(problem.Fit(0.0, 0.0));

  // The error of lambda from how sharply the squares rise around it: var = 2 sigma^2 / S''.
  const double h = kCurvatureStep;
  const double curvature = (problem.Fit(lens.lambda + h, lens.lambda2).squares - 2.0 * fit.squares +
                            problem.Fit(lens.lambda - h, lens.lambda2).squares) /
                           (h * h);
  const double sigma2 = std::max(fit.weights > 0 ? fit.squares / fit.weights : 0.0,
                                 options.tracingPixels * options.tracingPixels);
  if (curvature > 0) out.lambdaError = std::sqrt(2.0 * sigma2 / curvature);
  out.trustworthy = out.chainsUsed >= 2 && out.lambdaError <= options.maxLambdaError &&
                    out.residual <= options.maxResidual;
  return out;
}

double LargestBowing(const EdgeChain& chain, const LensModel& lens) {
  if (chain.size() < 3) return 0.0;
  Moments m;
  for (const cv::Point2f& p : chain) {
    const cv::Point2d u = UndistortPoint(lens, p);
    m.Add(u.x, u.y, 1.0);
  }
  const Line line = LineOf(m);
  double worst = 0.0;
  for (const cv::Point2f& p : chain) {
    const cv::Point2d u = UndistortPoint(lens, p);
    worst = std::max(worst, std::abs(line.Distance(u.x, u.y)));
  }
  return worst;
}

double LargestBowing(const SquareSides& sides, const LensModel& lens) {
  double worst = 0.0;
  for (const EdgeChain& chain : sides) worst = std::max(worst, LargestBowing(chain, lens));
  return worst;
}

LensEstimate EstimateLens(const SquareSides& sides, cv::Size picture,
                          const LensEstimateOptions& options) {
  return EstimateLens(std::span<const EdgeChain>(sides.data(), sides.size()), picture, options);
}

}  // namespace quorvel
