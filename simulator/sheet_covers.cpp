#include "simulator/sheet_covers.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quorvel::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kShift = 2;  // polygons are filled at a quarter of a scene pixel
constexpr double kSubpixel = 1 << kShift;

using Polygon = std::vector<cv::Point2d>;

// A cover's own frame: u along its angle, v across, both in page millimetres from atMm.
struct Axes {
  cv::Point2d at;
  cv::Point2d u;
  cv::Point2d v;
  cv::Point2d operator()(double along, double across) const { return at + u * along + v * across; }
};

Axes AxesOf(const Cover& cover) {
  const double a = cover.angleDeg * kPi / 180.0;
  return {cover.atMm, {std::cos(a), std::sin(a)}, {-std::sin(a), std::cos(a)}};
}

// A finger, a thumb or a pen's cap: a strip from `base` along `dir` ending in a half circle.
Polygon Capsule(cv::Point2d base, cv::Point2d dir, double length, double width) {
  const cv::Point2d n(-dir.y, dir.x);
  const double r = width / 2.0;
  const cv::Point2d tip = base + dir * std::max(length - r, 0.0);
  Polygon p{base - n * r};
  constexpr int kArc = 8;
  for (int k = 0; k <= kArc; ++k) {
    const double t = -kPi / 2.0 + kPi * k / kArc;  // from one side round the tip to the other
    p.push_back(tip + (n * std::sin(t) + dir * std::cos(t)) * r);
  }
  p.push_back(base + n * r);
  return p;
}

cv::Point2d Turned(cv::Point2d dir, double degrees) {
  const double a = degrees * kPi / 180.0;
  return {dir.x * std::cos(a) - dir.y * std::sin(a), dir.x * std::sin(a) + dir.y * std::cos(a)};
}

// The hand's parts: palm, four fingers, thumb and the arm running off behind the wrist. A left or
// right hand, fingers stretched or bent under, all from the cover's seed.
std::vector<Polygon> HandParts(const Cover& cover) {
  cv::RNG rng(cover.seed);
  const Axes ax = AxesOf(cover);
  const double s = cover.sizeMm / 100.0;
  const double side = rng.uniform(0, 2) == 0 ? 1.0 : -1.0;  // the thumb's side
  const double bent = rng.uniform(0.45, 1.0);               // how much of the fingers shows
  std::vector<Polygon> parts;
  Polygon palm;
  constexpr int kRound = 24;
  for (int k = 0; k < kRound; ++k) {
    const double t = 2.0 * kPi * k / kRound;
    palm.push_back(ax(50.0 * s * std::cos(t), 43.0 * s * std::sin(t)));
  }
  parts.push_back(palm);
  const double across[4] = {-27.0, -9.0, 9.0, 26.0};
  const double length[4] = {72.0, 80.0, 75.0, 58.0};
  const double width[4] = {17.0, 18.0, 17.0, 15.0};
  const double spread[4] = {-6.0, -2.0, 2.0, 7.0};
  for (int f = 0; f < 4; ++f) {
    const cv::Point2d dir = Turned(ax.u, side * (spread[f] + rng.uniform(-3.0, 3.0)));
    const cv::Point2d base = ax(36.0 * s, side * across[f] * s);
    parts.push_back(Capsule(base, dir, length[f] * s * bent, width[f] * s));
  }
  const cv::Point2d thumbDir = Turned(ax.u, -side * rng.uniform(35.0, 70.0));
  parts.push_back(Capsule(ax(-5.0 * s, -side * 38.0 * s), thumbDir, 62.0 * s, 22.0 * s));
  const double armLength = 600.0 * s;  // runs out of the picture
  parts.push_back({ax(-30.0 * s, -36.0 * s), ax(-30.0 * s, 36.0 * s),
                   ax(-30.0 * s - armLength, 46.0 * s), ax(-30.0 * s - armLength, -46.0 * s)});
  return parts;
}

// The pen's parts: the body in five strips along its axis (light falls on the cylinder from one
// side), then the cone of its tip.
std::vector<Polygon> PenParts(const Cover& cover) {
  const Axes ax = AxesOf(cover);
  const double half = cover.sizeMm / 2.0;
  const double r = cover.thicknessMm / 2.0;
  const double cone = 14.0;
  std::vector<Polygon> parts;
  constexpr int kStrips = 5;
  for (int k = 0; k < kStrips; ++k) {
    const double v0 = -r + 2.0 * r * k / kStrips;
    const double v1 = -r + 2.0 * r * (k + 1) / kStrips;
    parts.push_back({ax(-half, v0), ax(half - cone, v0), ax(half - cone, v1), ax(-half, v1)});
  }
  parts.push_back(
      {ax(half - cone, -r * 0.8), ax(half, -0.4), ax(half, 0.4), ax(half - cone, r * 0.8)});
  return parts;
}

Polygon PaperSheet(const Cover& cover) {
  const Axes ax = AxesOf(cover);
  const double w = cover.sizeMm / 2.0;
  const double h = cover.sizeMm * 1.41 / 2.0;
  return {ax(-w, -h), ax(w, -h), ax(w, h), ax(-w, h)};
}

std::vector<cv::Point> ToScene(const Polygon& mm, const PageToScene& toScene, cv::Point2d shiftMm,
                               cv::Point origin) {
  std::vector<cv::Point> out;
  out.reserve(mm.size());
  for (const cv::Point2d& p : mm) {
    // Far off the scene a point only needs to stay off it.
    const cv::Point2d q = toScene(p + shiftMm) - cv::Point2d(origin);
    out.emplace_back(cvRound(std::clamp(q.x, -1e6, 1e6) * kSubpixel),
                     cvRound(std::clamp(q.y, -1e6, 1e6) * kSubpixel));
  }
  return out;
}

// Fills the polygons one by one: filled together, where two overlap would be left out.
void FillEach(cv::Mat& picture, const std::vector<Polygon>& parts, const PageToScene& toScene,
              cv::Point2d shiftMm, cv::Point origin, const cv::Scalar& value) {
  for (const Polygon& p : parts) {
    cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{ToScene(p, toScene, shiftMm, origin)},
                 value, cv::LINE_AA, kShift);
  }
}

// The scene's pixels per page millimetre around the cover.
double SceneScale(const Cover& cover, const PageToScene& toScene) {
  const cv::Point2d o = toScene(cover.atMm);
  return 0.5 * (cv::norm(toScene(cover.atMm + cv::Point2d(1, 0)) - o) +
                cv::norm(toScene(cover.atMm + cv::Point2d(0, 1)) - o));
}

// The part of the scene the polygons (and a margin around them) fall on.
cv::Rect Reach(const std::vector<Polygon>& parts, const PageToScene& toScene, double marginPx,
               cv::Size scene) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const Polygon& part : parts) {
    for (const cv::Point2d& p : part) {
      const cv::Point2d q = toScene(p);
      x0 = std::min(x0, q.x);
      y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x);
      y1 = std::max(y1, q.y);
    }
  }
  const double lo = -1e6, hi = 1e6;
  x0 = std::clamp(x0 - marginPx, lo, hi);
  y0 = std::clamp(y0 - marginPx, lo, hi);
  x1 = std::clamp(x1 + marginPx, lo, hi);
  y1 = std::clamp(y1 + marginPx, lo, hi);
  const cv::Rect r(cv::Point(cvFloor(x0), cvFloor(y0)), cv::Point(cvCeil(x1) + 1, cvCeil(y1) + 1));
  return r & cv::Rect(cv::Point(0, 0), scene);
}

// Darkens the scene under the parts moved by `offsetMm`, softened by `softMm`: the shadow the
// cover casts on the sheet from a lamp off to one side.
void CastShadow(cv::Mat& roi, cv::Point origin, const std::vector<Polygon>& parts,
                const PageToScene& toScene, cv::Point2d offsetMm, double softPx, double depth) {
  cv::Mat shade = cv::Mat::zeros(roi.size(), CV_32F);
  FillEach(shade, parts, toScene, offsetMm, origin, cv::Scalar(1.0));
  cv::GaussianBlur(shade, shade, cv::Size(), std::max(softPx, 0.5));
  cv::Mat keep = 1.0 - depth * shade;
  cv::Mat lit;
  roi.convertTo(lit, CV_32FC3);
  cv::Mat keep3;
  cv::merge(std::vector<cv::Mat>{keep, keep, keep}, keep3);
  lit = lit.mul(keep3);
  lit.convertTo(roi, CV_8UC3);
}

cv::Point2d ShadowOffset(cv::RNG& rng, double lo, double hi) {
  const double a = rng.uniform(0.0, 2.0 * kPi);
  const double d = rng.uniform(lo, hi);
  return {d * std::cos(a), d * std::sin(a)};
}

// How a cover lies in the light: its shadow falls shadowLo to shadowHi mm off in a random
// direction, its edge softened over softMm, and darkens the scene by depthLo to depthHi.
struct Lighting {
  double shadowLo, shadowHi;
  double softMm;
  double depthLo, depthHi;
};

// The part of the scene that the cover's parts and their shadow reach, with the shadow cast there
// (empty when the cover lies outside the scene).
cv::Rect CastCoverShadow(cv::Mat& scene, const Cover& cover, const std::vector<Polygon>& parts,
                         const PageToScene& toScene, const Lighting& light, cv::RNG& rng) {
  const double scale = SceneScale(cover, toScene);
  const cv::Point2d shadow = ShadowOffset(rng, light.shadowLo, light.shadowHi);
  const double soft = light.softMm * scale;
  const cv::Rect area =
      Reach(parts, toScene, cv::norm(shadow) * scale + 3.0 * soft + 2.0, scene.size());
  if (area.empty()) return area;
  cv::Mat roi = scene(area);
  CastShadow(roi, area.tl(), parts, toScene, shadow, soft,
             rng.uniform(light.depthLo, light.depthHi));
  return area;
}

void DrawHand(cv::Mat& scene, const Cover& cover, const PageToScene& toScene) {
  const std::vector<Polygon> parts = HandParts(cover);
  cv::RNG rng(cover.seed * 2654435761u + 1);
  const double scale = SceneScale(cover, toScene);
  const cv::Rect area =
      CastCoverShadow(scene, cover, parts, toScene, {5.0, 15.0, 8.0, 0.3, 0.55}, rng);
  if (area.empty()) return;
  cv::Mat roi = scene(area);

  // Skin from fair to dark, lit from above: darker towards the hand's edges.
  const double tone = rng.uniform(0.0, 1.0);
  const cv::Vec3d fair(150, 175, 225), dark(60, 85, 135);
  const cv::Vec3d skin = fair * (1.0 - tone) + dark * tone;
  cv::Mat alpha = cv::Mat::zeros(roi.size(), CV_8UC1);
  FillEach(alpha, parts, toScene, {}, area.tl(), cv::Scalar(255));
  std::vector<std::vector<cv::Point>> polys;
  for (const Polygon& p : parts) polys.push_back(ToScene(p, toScene, {}, area.tl()));
  cv::Mat inside = alpha > 127;
  cv::Mat depth;
  cv::distanceTransform(inside, depth, cv::DIST_L2, 3);
  const double rounded = 7.0 * scale;
  // The creases between the fingers and along the palm show as thin darker lines.
  cv::Mat crease = cv::Mat::zeros(roi.size(), CV_8UC1);
  cv::polylines(crease, std::vector<std::vector<cv::Point>>(polys.begin() + 1, polys.end() - 1),
                true, cv::Scalar(255), std::max(1, cvRound(0.8 * scale)), cv::LINE_AA, kShift);
  for (int y = 0; y < roi.rows; ++y) {
    cv::Vec3b* px = roi.ptr<cv::Vec3b>(y);
    const uchar* a = alpha.ptr<uchar>(y);
    const float* d = depth.ptr<float>(y);
    const uchar* c = crease.ptr<uchar>(y);
    for (int x = 0; x < roi.cols; ++x) {
      if (a[x] == 0) continue;
      const double shade =
          (0.68 + 0.32 * std::min(1.0, d[x] / rounded)) * (1.0 - 0.25 * c[x] / 255.0);
      const double w = a[x] / 255.0;
      for (int k = 0; k < 3; ++k) {
        px[x][k] = cv::saturate_cast<uchar>(px[x][k] * (1.0 - w) + skin[k] * shade * w);
      }
    }
  }
}

void DrawPen(cv::Mat& scene, const Cover& cover, const PageToScene& toScene) {
  const std::vector<Polygon> parts = PenParts(cover);
  cv::RNG rng(cover.seed * 2654435761u + 2);
  const cv::Rect area =
      CastCoverShadow(scene, cover, parts, toScene, {2.0, 5.0, 1.8, 0.3, 0.5}, rng);
  if (area.empty()) return;
  cv::Mat roi = scene(area);
  // Dark blue, black, red, green or a light gray body; a metal tip.
  static const cv::Vec3d kBodies[] = {
      {110, 40, 20}, {35, 35, 35}, {40, 40, 170}, {60, 120, 40}, {190, 190, 185}};
  const cv::Vec3d body = kBodies[rng.uniform(0, 5)];
  const double strip[5] = {0.55, 0.85, 1.1, 0.9, 0.6};
  for (size_t k = 0; k < parts.size(); ++k) {
    const cv::Vec3d c = k < 5 ? body * strip[k] : cv::Vec3d(150, 150, 155);
    cv::fillPoly(roi,
                 std::vector<std::vector<cv::Point>>{ToScene(parts[k], toScene, {}, area.tl())},
                 cv::Scalar(c[0], c[1], c[2]), cv::LINE_AA, kShift);
  }
}

void DrawPaper(cv::Mat& scene, const Cover& cover, const PageToScene& toScene) {
  const Polygon sheet = PaperSheet(cover);
  cv::RNG rng(cover.seed * 2654435761u + 3);
  const cv::Rect area =
      CastCoverShadow(scene, cover, {sheet}, toScene, {1.0, 2.5, 1.2, 0.25, 0.5}, rng);
  if (area.empty()) return;
  cv::Mat roi = scene(area);
  const double white = rng.uniform(228.0, 250.0);
  const double warm = rng.uniform(-6.0, 6.0);
  cv::fillPoly(roi, std::vector<std::vector<cv::Point>>{ToScene(sheet, toScene, {}, area.tl())},
               cv::Scalar(white - warm, white, std::min(255.0, white + warm)), cv::LINE_AA, kShift);
  if (!cover.printed) return;
  // Lines of words 2 mm high, 6 mm apart, with 15 mm margins.
  const Axes ax = AxesOf(cover);
  const double w = cover.sizeMm / 2.0;
  const double h = cover.sizeMm * 1.41 / 2.0;
  const double ink = rng.uniform(30.0, 90.0);
  std::vector<std::vector<cv::Point>> words;
  for (double y = -h + 15.0; y < h - 15.0; y += 6.0) {
    const double end = rng.uniform(0.0, 1.0) < 0.15 ? rng.uniform(-w + 20.0, w - 15.0) : w - 15.0;
    for (double x = -w + 15.0; x < end;) {
      const double word = std::min(rng.uniform(4.0, 16.0), end - x);
      words.push_back(ToScene({ax(x, y), ax(x + word, y), ax(x + word, y + 2.0), ax(x, y + 2.0)},
                              toScene, {}, area.tl()));
      x += word + rng.uniform(1.8, 3.0);
    }
  }
  cv::fillPoly(roi, words, cv::Scalar(ink, ink, ink), cv::LINE_AA, kShift);
}

}  // namespace

void DrawCovers(cv::Mat& scene, const std::vector<Cover>& covers, const PageToScene& toScene) {
  for (const Cover& cover : covers) {
    switch (cover.kind) {
      case CoverKind::kHand:
        DrawHand(scene, cover, toScene);
        break;
      case CoverKind::kPen:
        DrawPen(scene, cover, toScene);
        break;
      case CoverKind::kPaper:
        DrawPaper(scene, cover, toScene);
        break;
    }
  }
}

std::vector<std::vector<cv::Point2d>> CoverOutline(const Cover& cover) {
  switch (cover.kind) {
    case CoverKind::kHand:
      return HandParts(cover);
    case CoverKind::kPen:
      return PenParts(cover);
    case CoverKind::kPaper:
      return {PaperSheet(cover)};
  }
  return {};
}

}  // namespace quorvel::sim
