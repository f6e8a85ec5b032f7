#include "engine/side_lens_fit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/lens_estimate.h"

namespace quorvel {

namespace {

constexpr double kGain = 0.5;  // the fitted residual must be at most this share of the ideal's
constexpr double kMinLambda = 0.01;
// Sides that one term leaves bowed are taken for a wide-angle lens only when the radial form
// straightens them this far: a crease's kink or a curl it follows only part of the way.
constexpr double kExplained = 0.1;
// One-term lambdas at least this strong take the second term as well: one term leaves a strong
// barrel's sides bowed by a pixel or more at the corners, and the interior of the sheet further.
constexpr double kSecondTermFrom = 0.1;
// The share of the sides' squared residual that a richer model must leave at most to be taken.
constexpr double kRicherGain = 0.8;
// Lenses whose one-term lambda is at least this strong are the wide-angle ones, where a principal
// point some pixels off the middle leaves pixels of bowing (80 px off in one published webcam
// calibration): the centre is fitted too, within kCentreReach pixels each way. Weaker lenses
// leave too little bowing to tell a centre by.
constexpr double kCentreFrom = 0.25;
// A strong one-term lambda from which the radial form is tried as well: the 160-degree camera
// fits about 0.3; the wide usb_cam (about 0.19) reads as well through the two division terms.
constexpr double kPolynomialFrom = 0.2;
// The polynomial's terms searched (calib3d's k1 and k2 for a focal length of half the picture's
// diagonal): the published webcams lie within -0.6 .. 0.2 and -0.2 .. 0.5.
constexpr double kPolynomialLow = -1.2;
constexpr double kPolynomialHigh = 0.6;
constexpr double kPolynomialLow2 = -0.5;
constexpr double kPolynomialHigh2 = 1.0;
constexpr double kCentreReach = 100.0;
// A pass needs the centre to a fraction of a pixel only, in two rounds: a finer search costs
// milliseconds a pass for hundredths of a pixel on the sides.
constexpr double kCentreTolerance = 0.5;
constexpr int kCentreRounds = 2;

constexpr int kFrom[4] = {0, 1, 3, 0};  // each side's first and last corner
constexpr int kTo[4] = {1, 2, 2, 3};

// Running moments of points undistorted through a lens: their mean and scatter.
struct SideMoments {
  double n = 0.0, mx = 0.0, my = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
  void Add(cv::Point2d u) {
    n += 1.0;
    const double dx = u.x - mx, dy = u.y - my;
    mx += dx / n;
    my += dy / n;
    sxx += dx * (u.x - mx);
    syy += dy * (u.y - my);
    sxy += dx * (u.y - my);
  }
  // The smaller eigenvalue of the scatter: the squared distances from the best line.
  double Squares() const {
    const double half = 0.5 * (sxx + syy);
    return half - std::sqrt(0.25 * (sxx - syy) * (sxx - syy) + sxy * sxy);
  }
};

// Sum of squared distances of the undistorted points of each side (its corners included) from
// the line fitted through them.
double Residual(const SquareCorners& corners, const SquareSides& sides, const LensModel& lens) {
  double total = 0.0;
  for (int s = 0; s < 4; ++s) {
    SideMoments m;
    m.Add(UndistortPoint(lens, corners[kFrom[s]]));
    for (const cv::Point2f& p : sides[s]) m.Add(UndistortPoint(lens, p));
    m.Add(UndistortPoint(lens, corners[kTo[s]]));
    total += m.Squares();
  }
  return total;
}

}  // namespace

bool FitLensToSides(const SquareCorners& corners, const SquareSides& sides, cv::Size picture,
                    LensModel& lens) {
  lens = IdealLens(picture);
  LensEstimateOptions options;
  options.lambdaLow = -0.8;
  // Plain least squares over all four sides: a pass straightens along every side, so the lens is
  // the one that leaves the least for the sides' displacement to carry, whatever else bends them.
  options.robustPixels = std::numeric_limits<double>::infinity();
  options.maxChainResidual = std::numeric_limits<double>::infinity();
  LensModel fitted = EstimateLens(sides, picture, options).lens;
  double residual = Residual(corners, sides, fitted);
  const double idealResidual = Residual(corners, sides, lens);
  const double oneTerm = std::abs(fitted.lambda);
  // A richer model is taken only when it straightens the sides clearly further: a curled sheet
  // bends them too, and more terms would follow its curl as if it were the lens.
  const double oneTermResidual = residual;
  auto tryRicher = [&](const LensEstimateOptions& richerOptions) {
    const LensModel richer = EstimateLens(sides, picture, richerOptions).lens;
    const double richerResidual = Residual(corners, sides, richer);
    if (richerResidual <= kRicherGain * oneTermResidual && richerResidual < residual) {
      fitted = richer;
      residual = richerResidual;
    }
  };
  // Two terms for a strong lens, or for a square whose bowing one term does not explain (far off
  // the middle of a wide-angle lens, where the bowing turns back): the division model's, and
  // OpenCV's radial polynomial scanned over its second term. Two division terms trade against
  // each other along a valley that four sides hardly tell apart and often end far from the lens,
  // the sides straight but the sheet's interior pixels off, where the polynomial lands on a real
  // lens; the one that straightens the sides further is kept.
  LensEstimateOptions division = options;
  division.fitLambda2 = true;
  LensEstimateOptions polynomial = options;
  polynomial.form = LensForm::kPolynomial;
  polynomial.lambdaLow = kPolynomialLow;
  polynomial.lambdaHigh = kPolynomialHigh;
  polynomial.fitLambda2 = true;
  polynomial.scanLambda2 = true;
  polynomial.lambda2Low = kPolynomialLow2;
  polynomial.lambda2High = kPolynomialHigh2;
  const bool strong = oneTerm >= kSecondTermFrom;
  // Sides that one term leaves bowed may be a curled sheet's: there only a wide-angle lens, one
  // that straightens them, is taken for the lens.
  const bool unexplained = !strong && residual > kGain * idealResidual;
  const bool twoTerms = strong || unexplained;
  if (strong) {
    tryRicher(division);
    // The radial form for a wide-angle lens only: on a creased or curled sheet seen through an
    // everyday lens it would follow the paper's bend further than the division terms do.
    // Its scan costs some milliseconds a pass, and below kPolynomialFrom the one-term lens is
    // no wide-angle one (a curled sheet through an everyday lens fits 0.15..0.2 and paid for a
    // scan it never kept).
    if (oneTerm >= kPolynomialFrom) {
      const LensModel before = fitted;
      const double beforeResidual = residual;
      tryRicher(polynomial);
      if (std::abs(fitted.lambda) < kCentreFrom) fitted = before, residual = beforeResidual;
    }
  } else if (unexplained) {
    const LensModel wide = EstimateLens(sides, picture, polynomial).lens;
    const double wideResidual = Residual(corners, sides, wide);
    if (std::abs(wide.lambda) >= kCentreFrom && wideResidual <= kExplained * idealResidual) {
      fitted = wide;
      residual = wideResidual;
    }
  }
  if (twoTerms && std::max(oneTerm, std::abs(fitted.lambda)) >= kCentreFrom) {
    for (LensEstimateOptions* o : {&division, &polynomial}) {
      o->fitCentre = true;
      o->centreReachPixels = kCentreReach;
      o->centreTolerancePixels = kCentreTolerance;
      o->centreRounds = kCentreRounds;
      tryRicher(*o);
    }
  }
  if (std::abs(fitted.lambda) < kMinLambda && std::abs(fitted.lambda2) < kMinLambda) return false;
  // The fit must straighten all four sides, corners included, clearly better than the ideal
  // camera does.
  if (residual > kGain * idealResidual) return false;
  lens = fitted;
  return true;
}

}  // namespace quorvel
