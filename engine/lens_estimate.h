// The lens's distortion from the bowing of lines that are straight on paper (plumb-line
// estimation): the lambda of the division model that makes the traced sides of the sheet's square
// straightest once undistorted. Nothing is allocated on the heap: each chain is boiled down to a
// few dozen mean points on the stack, and those are undistorted again for every lambda tried.
#pragma once

#include <limits>
#include <span>

#include <opencv2/core.hpp>

#include "engine/lens_model.h"

namespace quorvel {

// Chains looked at by one estimate; more are left out.
inline constexpr int kLensMaxChains = 16;

struct LensEstimateOptions {
  // The model fitted: the division model, or OpenCV's radial polynomial (lambda and lambda2 are
  // then its k1 and k2 with the half diagonal for focal length).
  LensForm form = LensForm::kDivision;
  // The range of lambda searched (per squared half diagonal). -0.9 straightens the strongest
  // barrel of wide-angle webcams; beyond it the model would fold the corners of the picture.
  double lambdaLow = -0.9;
  double lambdaHigh = 0.4;
  // Also fit lambda2 (the wide-angle term): Newton steps from lambda alone...
  bool fitLambda2 = false;
  // ...also when fitLambda2 is off, for chains whose lambda alone comes out at least this strong
  // (barrel or pincushion): the wide-angle lenses, whose bowing one term leaves at up to 0.5 px on
  // a square's sides (0.15 px with both). Infinity: never.
  double secondTermFrom = std::numeric_limits<double>::infinity();
  // ...or, slower (a scan of lambda2 in steps of 0.1, lambda fitted at each), from the best of a
  // scan: for lenses whose bowing turns back towards the corners, where lambda alone points the
  // wrong way.
  bool scanLambda2 = false;
  double lambda2Low = -1.0;
  double lambda2High = 1.0;
  // Also move the distortion centre from the picture's centre to where the chains come out
  // straightest, at most centreReachPixels each way: a webcam's principal point lies some pixels
  // off the middle, which through a wide lens leaves bowing (0.4 px for 10 px off at k1 -0.33).
  // Costs about five times as much.
  bool fitCentre = false;
  double centreReachPixels = 40.0;
  // The centre is searched along each axis in turn, in steps of a quarter of the reach, down to
  // this (pixels), for this many rounds, each refitting the lens's terms.
  double centreTolerancePixels = 0.05;
  int centreRounds = 3;
  // Chains with fewer points are left out.
  int minChainPoints = 8;
  // Distance of a point from its chain's line, in pixels, at which its weight has fallen to one
  // half (Cauchy weights): traced points that went astray pull little. Infinity: plain least
  // squares, every point weighing alike.
  double robustPixels = 1.0;
  // The edge tracing is no better than this, in pixels: the noise assumed when the chains fit
  // their lines more closely still (drawn chains), so that the error of lambda is never zero.
  double tracingPixels = 0.1;
  // A chain whose points lie farther than this from its line after undistortion (rms, pixels) is
  // bent by something else than the lens (a crease, a finger) and is left out, as long as two
  // chains remain.
  double maxChainResidual = 0.6;
  // The estimate is trustworthy when the standard error of lambda is at most this...
  double maxLambdaError = 0.02;
  // ...and the chains kept lie this close to their lines after undistortion (rms, pixels).
  double maxResidual = 0.4;
};

struct LensEstimate {
  LensModel lens;         // the fitted model; norm from the picture, centre too unless fitCentre
  double residual = 0.0;  // rms distance of the kept points from their lines, pixels
  double uncorrectedResidual = 0.0;  // the same with no correction (lambda 0, lambda2 0)
  double lambdaError = std::numeric_limits<double>::infinity();  // standard error of lambda
  int chainsUsed = 0;        // chains kept (long enough, not bent by something else)
  int chainsLeftOut = 0;     // long enough, but left out as bent by something else
  int points = 0;            // points of the kept chains
  bool trustworthy = false;  // enough signal, and the lens explains the bowing
};

// Fits the lens to chains traced in a picture of this size. Points are picture pixels, each chain
// in order along a line that is straight on paper. At most kLensMaxChains chains are looked at.
LensEstimate EstimateLens(std::span<const EdgeChain> chains, cv::Size picture,
                          const LensEstimateOptions& options = {});

// How bowed the chain still is once undistorted by `lens`: the largest distance of one of its
// points from their total-least-squares line, in pixels; 0 for fewer than 3 points.
double LargestBowing(const EdgeChain& chain, const LensModel& lens);
// The largest of the four sides'.
double LargestBowing(const SquareSides& sides, const LensModel& lens);

// The same for the four sides of one sheet's square.
LensEstimate EstimateLens(const SquareSides& sides, cv::Size picture,
                          const LensEstimateOptions& options = {});

}  // namespace quorvel
