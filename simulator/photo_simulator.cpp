#include "simulator/photo_simulator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "simulator/desk_scene.h"
#include "simulator/pencil_marks.h"
#include "simulator/sheet_in_space.h"

namespace quorvel::sim {

namespace {

constexpr int kSupersample = 2;  // the scene is drawn at twice the frame's size, then reduced
constexpr double kPi = 3.14159265358979323846;
constexpr double kGamma = 2.2;            // the camera's tone curve
constexpr double kInkReflectance = 0.04;  // printed black still reflects a little light
constexpr double kFlare = 0.008;          // stray light in the lens, share of full scale

// Where a point of the sheet, in mm from the square's centre, lands in the upright frame.
cv::Point2d Project(const PhotoConditions& c, double squareWidthMm, double xMm, double yMm) {
  const double psi = c.rotationDeg * kPi / 180.0;
  const double phi = c.tiltDeg * kPi / 180.0;
  const double x = xMm * std::cos(psi) - yMm * std::sin(psi);
  const double y = xMm * std::sin(psi) + yMm * std::cos(psi);
  const double distance = c.focalPx * squareWidthMm / c.squareWidthPx;
  // Tilting about the horizontal axis brings the sheet's top (y < 0) nearer to the camera.
  const double yc = y * std::cos(phi);
  const double zc = distance + y * std::sin(phi);
  return {c.focalPx * x / zc + kFrameWidth / 2.0 + c.offsetPx.x,
          c.focalPx * yc / zc + kFrameHeight / 2.0 + c.offsetPx.y};
}

// A page point (millimetres) in the upright frame at `scale` times the frame's size.
cv::Point2d PageInScene(const sheet::SheetLayout& layout, const PhotoConditions& c, cv::Point2d mm,
                        double scale) {
  const cv::Point2d p =
      Project(c, layout.square.w, mm.x - layout.square.CenterX(), mm.y - layout.square.CenterY());
  return {(p.x + 0.5) * scale - 0.5, (p.y + 0.5) * scale - 0.5};
}

// Page pixel -> upright frame pixel (at `scale` times the frame's size).
cv::Matx33d PageToFrame(const PagePicture& page, const sheet::SheetLayout& layout,
                        const PhotoConditions& c, double scale) {
  const double cx = layout.square.CenterX();
  const double cy = layout.square.CenterY();
  const double pw = layout.pageWidth;
  const double ph = layout.pageHeight;
  const std::array<cv::Point2d, 4> mm = {cv::Point2d(0, 0), cv::Point2d(pw, 0), cv::Point2d(pw, ph),
                                         cv::Point2d(0, ph)};
  std::array<cv::Point2f, 4> from;
  std::array<cv::Point2f, 4> to;
  for (size_t i = 0; i < 4; ++i) {
    from[i] = cv::Point2f(static_cast<float>(mm[i].x * page.pixelsPerMm),
                          static_cast<float>(mm[i].y * page.pixelsPerMm));
    const cv::Point2d p = Project(c, layout.square.w, mm[i].x - cx, mm[i].y - cy);
    // Frame pixel centres are at whole numbers; at `scale` they move by (scale - 1) / 2.
    to[i] = cv::Point2f(static_cast<float>((p.x + 0.5) * scale - 0.5),
                        static_cast<float>((p.y + 0.5) * scale - 0.5));
  }
  // Page pixel centres are at whole numbers too.
  for (auto& f : from) f -= cv::Point2f(0.5f, 0.5f);
  return cv::Matx33d(cv::getPerspectiveTransform(from.data(), to.data()));
}

// The light falling on the scene in linear units: exposure, a gradient across the frame, a
// little vignetting and, when asked, a soft shadow.
cv::Mat Illumination(const PhotoConditions& c, cv::RNG& deskRng) {
  cv::Mat light(kFrameHeight, kFrameWidth, CV_32F);
  const double angle = deskRng.uniform(0.0, 2.0 * kPi);
  const double dx = std::cos(angle);
  const double dy = std::sin(angle);
  const double half = 0.5 * (std::abs(dx) * kFrameWidth + std::abs(dy) * kFrameHeight);
  const double base = std::pow(c.exposure, kGamma);
  for (int y = 0; y < kFrameHeight; ++y) {
    float* row = light.ptr<float>(y);
    for (int x = 0; x < kFrameWidth; ++x) {
      const double rx = x - kFrameWidth / 2.0;
      const double ry = y - kFrameHeight / 2.0;
      const double along = (rx * dx + ry * dy) / half;  // -1 .. 1
      const double ramp = 1.0 - c.lightGradient * (along + 1.0) / 2.0;
      const double r2 = (rx * rx + ry * ry) / (400.0 * 400.0);
      row[x] = static_cast<float>(base * ramp * (1.0 - 0.12 * r2));
    }
  }
  if (c.shadowDepth > 0.0 && c.shadowEdgeSoftPx > 0.0) {
    // A straight edge, softened as the penumbra of a lamp a little way off.
    const double a = c.shadowEdgeDeg * kPi / 180.0;
    const double nx = std::sin(a);
    const double ny = -std::cos(a);
    for (int y = 0; y < kFrameHeight; ++y) {
      float* row = light.ptr<float>(y);
      for (int x = 0; x < kFrameWidth; ++x) {
        const double d = (x - c.shadowEdgeAt.x) * nx + (y - c.shadowEdgeAt.y) * ny;
        const double shade = 1.0 / (1.0 + std::exp(-4.0 * d / c.shadowEdgeSoftPx));
        row[x] = static_cast<float>(row[x] * (1.0 - c.shadowDepth * shade));
      }
    }
  } else if (c.shadowDepth > 0.0) {
    // A blurred shape from one side: the teacher's head or arm between the lamp and the desk.
    cv::RNG ownShadow(c.shadowSeed);
    cv::RNG& rng = c.shadowSeed != 0 ? ownShadow : deskRng;
    cv::Mat shade = cv::Mat::zeros(light.size(), CV_32F);
    const cv::Point centre(static_cast<int>(rng.uniform(0, kFrameWidth)),
                           static_cast<int>(rng.uniform(kFrameHeight / 2, kFrameHeight + 150)));
    const cv::Size axes(static_cast<int>(rng.uniform(120, 320)),
                        static_cast<int>(rng.uniform(90, 240)));
    cv::ellipse(shade, centre, axes, rng.uniform(0.0, 180.0), 0, 360, cv::Scalar(1.0), -1);
    cv::GaussianBlur(shade, shade, cv::Size(), rng.uniform(12.0, 35.0));
    light = light.mul(1.0 - c.shadowDepth * shade);
  }
  return light;
}

// Camera response: linear light to 8-bit display values with defocus and sensor noise, in place
// on a float BGR picture.
void Expose(cv::Mat& linear, const cv::Mat& light, const cv::Vec3d& tint, const PhotoConditions& c,
            cv::RNG& rng) {
  std::vector<cv::Mat> channels;
  cv::split(linear, channels);
  for (int k = 0; k < 3; ++k) channels[k] = channels[k].mul(light) * tint[k] + kFlare;
  cv::merge(channels, linear);
  if (c.blurSigma > 0.05) cv::GaussianBlur(linear, linear, cv::Size(), c.blurSigma);
  cv::max(linear, cv::Scalar::all(0.0), linear);
  cv::pow(linear, 1.0 / kGamma, linear);
  linear *= 255.0;
  if (c.noiseSigma > 0.0) {
    // Shot noise grows with the signal: sigma is given at mid gray.
    cv::Mat noise(linear.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
    cv::Mat scale;
    cv::max(linear, cv::Scalar::all(1.0), scale);
    cv::sqrt(scale * (1.0 / 128.0), scale);
    linear += noise.mul(scale) * c.noiseSigma;
  }
}

// The square's corners in page millimetres, clockwise from the top-left.
std::array<cv::Point2d, 4> SquareCornersMm(const sheet::SheetLayout& layout) {
  const sheet::RectMm& q = layout.square;
  return {cv::Point2d(q.x, q.y), cv::Point2d(q.Right(), q.y), cv::Point2d(q.Right(), q.Bottom()),
          cv::Point2d(q.x, q.Bottom())};
}

bool SameLens(const UprightLens& a, const UprightLens& b) {
  return a.fx == b.fx && a.fy == b.fy && a.cx == b.cx && a.cy == b.cy && a.d.k1 == b.d.k1 &&
         a.d.k2 == b.d.k2 && a.d.p1 == b.d.p1 && a.d.p2 == b.d.p2 && a.d.k3 == b.d.k3;
}

// The rays of the scene's pixels; a run of frames through one lens computes them once.
const cv::Mat& SceneRays(const UprightLens& lens) {
  thread_local UprightLens cachedLens;
  thread_local cv::Mat cachedRays;
  if (cachedRays.empty() || !SameLens(lens, cachedLens)) {
    cachedRays = PixelRays(lens, kSupersample);
    cachedLens = lens;
  }
  return cachedRays;
}

// The desk as the lens shows it: the desk was drawn as the pinhole sees it (the scene), and
// every pixel of the lens frame looks up where its ray falls in that picture. Rays beyond the
// scene's edge see the desk mirrored there.
void BendDesk(cv::Mat& scene, const UprightLens& lens) {
  const cv::Mat& rays = SceneRays(lens);
  cv::Mat map(rays.size(), CV_32FC2);
  for (int y = 0; y < rays.rows; ++y) {
    const cv::Vec2d* r = rays.ptr<cv::Vec2d>(y);
    cv::Vec2f* m = map.ptr<cv::Vec2f>(y);
    for (int x = 0; x < rays.cols; ++x) {
      const double u = lens.fx * r[x][0] + lens.cx;
      const double v = lens.fy * r[x][1] + lens.cy;
      m[x] = {static_cast<float>((u + 0.5) * kSupersample - 0.5),
              static_cast<float>((v + 0.5) * kSupersample - 0.5)};
    }
  }
  cv::Mat bent;
  cv::remap(scene, bent, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
  scene = bent;
}

// Lays a marked page into the scene along the pixels' rays: each scene pixel shows the page point
// its ray meets, or keeps the desk where the ray misses the page. Bent paper is lit by how its
// parts face the lamp.
void LaySheetInSpace(cv::Mat& scene, const cv::Mat& markedPage, double pixelsPerMm,
                     const SheetInSpace& space) {
  const cv::Mat& rays = SceneRays(space.Lens());
  const bool shaded = !space.FlatPaper();
  cv::Mat map(rays.size(), CV_32FC2);
  cv::Mat shade = shaded ? cv::Mat(rays.size(), CV_32F, cv::Scalar(1.0)) : cv::Mat();
  for (int y = 0; y < rays.rows; ++y) {
    const cv::Vec2d* r = rays.ptr<cv::Vec2d>(y);
    cv::Vec2f* m = map.ptr<cv::Vec2f>(y);
    for (int x = 0; x < rays.cols; ++x) {
      double light = 1.0;
      const std::optional<cv::Point2d> mm =
          space.PageOnRay({r[x][0], r[x][1]}, shaded ? &light : nullptr);
      // Page pixel centres are at whole numbers: pixel i spans i to i + 1 pixels of the page.
      m[x] = mm ? cv::Vec2f(static_cast<float>(mm->x * pixelsPerMm - 0.5),
                            static_cast<float>(mm->y * pixelsPerMm - 0.5))
                : cv::Vec2f(-1e6f, -1e6f);
      // The scene holds display values: the light's share goes in through the tone curve.
      if (shaded && mm) shade.at<float>(y, x) = static_cast<float>(std::pow(light, 1.0 / kGamma));
    }
  }
  if (!shaded) {
    cv::remap(markedPage, scene, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return;
  }
  // Against the sheet's best-lit part, which keeps the exposure's brightness (the picture holds
  // no brighter white); the share is 1 wherever the rays miss the paper, so the desk keeps its
  // light.
  double most = 1.0;
  cv::minMaxLoc(shade, nullptr, &most);
  if (most > 0.0) shade /= most;
  cv::remap(markedPage, scene, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  cv::Mat lit;
  cv::merge(std::vector<cv::Mat>(3, shade), lit);
  cv::Mat values;
  scene.convertTo(values, CV_32FC3);
  values = values.mul(lit);
  values.convertTo(scene, scene.type());
}

}  // namespace

PagePicture PagePictureFrom(const cv::Mat& page, double pixelsPerMm,
                            const sheet::SheetLayout& layout) {
  return {page, pixelsPerMm, FindPrintedBoxes(page, pixelsPerMm, layout)};
}

std::vector<cv::Point2d> SquareCorners(const sheet::SheetLayout& layout,
                                       const PhotoConditions& conditions) {
  if (InSpace(conditions)) {
    const SheetInSpace space(layout, conditions);
    std::vector<cv::Point2d> corners;
    for (const cv::Point2d& mm : SquareCornersMm(layout)) corners.push_back(space.FramePoint(mm));
    return corners;
  }
  const double hw = layout.square.w / 2.0;
  const double hh = layout.square.h / 2.0;
  return {
      Project(conditions, layout.square.w, -hw, -hh), Project(conditions, layout.square.w, hw, -hh),
      Project(conditions, layout.square.w, hw, hh), Project(conditions, layout.square.w, -hw, hh)};
}

std::vector<cv::Point2d> SquareOutline(const sheet::SheetLayout& layout,
                                       const PhotoConditions& conditions, int perSide) {
  const std::array<cv::Point2d, 4> mm = SquareCornersMm(layout);
  std::vector<cv::Point2d> outline;
  if (!InSpace(conditions)) {
    const std::vector<cv::Point2d> corners = SquareCorners(layout, conditions);
    for (size_t i = 0; i < 4; ++i) {
      for (int k = 0; k < perSide; ++k) {
        outline.push_back(corners[i] + (corners[(i + 1) % 4] - corners[i]) * (k / double(perSide)));
      }
    }
    return outline;
  }
  const SheetInSpace space(layout, conditions);
  for (size_t i = 0; i < 4; ++i) {
    for (int k = 0; k < perSide; ++k) {
      outline.push_back(
          space.FramePoint(mm[i] + (mm[(i + 1) % 4] - mm[i]) * (k / double(perSide))));
    }
  }
  return outline;
}

namespace {

// How far points may move and keep `margin` from the frame's edges: by loX (lo > 0: they must
// move right by at least lo) to hiX (hi < 0: left by at least -hi), and so in y.
struct Room {
  double loX, hiX, loY, hiY;
  bool Fits() const { return loX <= hiX && loY <= hiY; }
};

Room RoomFor(const std::vector<cv::Point2d>& points, double margin) {
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const cv::Point2d& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {margin - minX, kFrameWidth - 1 - margin - maxX, margin - minY,
          kFrameHeight - 1 - margin - maxY};
}

// FitInFrame for the lens camera: the sheet moves across the desk, so its outline changes shape
// as it moves; the move is repeated until the outline keeps the margin.
bool FitInSpace(const sheet::SheetLayout& layout, PhotoConditions& c, double margin) {
  constexpr int kOutlinePoints = 24;  // per side
  bool kept = true;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool fits = true;
    for (int step = 0; step < 12 && fits; ++step) {
      const Room room = RoomFor(SquareOutline(layout, c, kOutlinePoints), margin);
      if (!room.Fits()) {
        fits = false;
        break;
      }
      const double dx = room.loX > 0.0 ? room.loX + 0.01 : (room.hiX < 0.0 ? room.hiX - 0.01 : 0.0);
      const double dy = room.loY > 0.0 ? room.loY + 0.01 : (room.hiY < 0.0 ? room.hiY - 0.01 : 0.0);
      if (dx == 0.0 && dy == 0.0) return kept;
      c.offsetPx += cv::Point2d(dx, dy);
    }
    kept = false;
    c.squareWidthPx *= 0.98;
  }
  return false;
}

}  // namespace

bool FitInFrame(const sheet::SheetLayout& layout, PhotoConditions& c, double margin) {
  if (InSpace(c)) return FitInSpace(layout, c, margin);
  bool kept = true;
  for (int attempt = 0; attempt < 100; ++attempt) {
    PhotoConditions centred = c;
    centred.offsetPx = {0.0, 0.0};
    const Room room = RoomFor(SquareCorners(layout, centred), margin);
    if (room.Fits()) {
      c.offsetPx.x = std::clamp(c.offsetPx.x, room.loX, room.hiX);
      c.offsetPx.y = std::clamp(c.offsetPx.y, room.loY, room.hiY);
      return kept;
    }
    kept = false;
    c.squareWidthPx *= 0.98;
  }
  return false;
}

cv::Mat SimulatePhoto(const PagePicture& page, const sheet::SheetLayout& layout,
                      const SheetAnswers& answers, const PhotoConditions& conditions,
                      uint64_t seed) {
  std::vector<PlacedSheet> sheets;
  cv::Mat marked;
  if (conditions.sheetPresent && !page.page.empty()) {
    marked = MarkPage(page, layout, answers, conditions.marks, seed);
    sheets.push_back({&marked, conditions.rotationDeg, conditions.offsetPx});
  }
  return SimulateDesk(page, layout, sheets, conditions, seed);
}

cv::Mat MarkPage(const PagePicture& page, const sheet::SheetLayout& layout,
                 const SheetAnswers& answers, const MarkStyle& style, uint64_t seed) {
  cv::RNG rng(seed);
  cv::Mat marked = page.page.clone();
  DrawAnswers(marked, page.pixelsPerMm, page.boxes, layout, answers, style, rng);
  return marked;
}

cv::Mat SimulateDesk(const PagePicture& page, const sheet::SheetLayout& layout,
                     const std::vector<PlacedSheet>& sheets, const PhotoConditions& conditions,
                     uint64_t seed) {
  cv::RNG deskRng(conditions.deskSeed ? conditions.deskSeed : seed ^ 0x5eedu);
  cv::RNG noiseRng(conditions.noiseSeed ? conditions.noiseSeed : seed ^ 0x0015eu);
  const cv::Size big(kFrameWidth * kSupersample, kFrameHeight * kSupersample);
  cv::Mat scene = DrawDesk(big, conditions.clutter, deskRng);
  const bool inSpace = InSpace(conditions);
  if (inSpace) BendDesk(scene, MakeUprightLens(conditions.lens, conditions.focalPx));

  PhotoConditions top = conditions;  // the top sheet's place
  bool anySheet = false;
  for (const PlacedSheet& sheet : sheets) {
    if (!sheet.markedPage || sheet.markedPage->empty()) continue;
    PhotoConditions placed = conditions;
    placed.rotationDeg = sheet.rotationDeg;
    placed.offsetPx = sheet.offsetPx;
    if (inSpace) {
      LaySheetInSpace(scene, *sheet.markedPage, page.pixelsPerMm, SheetInSpace(layout, placed));
    } else {
      const cv::Matx33d h = PageToFrame(page, layout, placed, kSupersample);
      cv::warpPerspective(*sheet.markedPage, scene, h, big, cv::INTER_LINEAR,
                          cv::BORDER_TRANSPARENT);
    }
    top = placed;
    anySheet = true;
  }
  if (anySheet && !conditions.covers.empty()) {
    if (inSpace) {
      const SheetInSpace space(layout, top);
      DrawCovers(scene, conditions.covers, [&](cv::Point2d mm) {
        const cv::Point2d p = space.FramePoint(mm);
        return cv::Point2d((p.x + 0.5) * kSupersample - 0.5, (p.y + 0.5) * kSupersample - 0.5);
      });
    } else {
      DrawCovers(scene, conditions.covers,
                 [&](cv::Point2d mm) { return PageInScene(layout, top, mm, kSupersample); });
    }
  }
  if (conditions.handReach > 0.0) DrawArm(scene, conditions.handReach, noiseRng);

  cv::Mat frame;
  cv::resize(scene, frame, cv::Size(kFrameWidth, kFrameHeight), 0, 0, cv::INTER_AREA);

  // Surface reflectance in linear units: the rendered page is in display values, and printed
  // black does not swallow all light.
  cv::Mat linear;
  frame.convertTo(linear, CV_32FC3, 1.0 / 255.0);
  cv::pow(linear, kGamma, linear);
  linear.convertTo(linear, -1, 1.0 - kInkReflectance, kInkReflectance);

  const cv::Mat light = Illumination(conditions, deskRng);
  // A slightly warm lamp.
  const cv::Vec3d tint(deskRng.uniform(0.88, 0.97), 1.0, deskRng.uniform(1.0, 1.06));
  Expose(linear, light, tint, conditions, noiseRng);
  linear.convertTo(frame, CV_8UC3);  // rounds and saturates

  if (conditions.jpegQuality > 0) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, conditions.jpegQuality});
    frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
  }
  // The camera looks at the sheet from the sheet's top side: its picture is upside down.
  cv::rotate(frame, frame, cv::ROTATE_180);
  return frame;
}

}  // namespace quorvel::sim
