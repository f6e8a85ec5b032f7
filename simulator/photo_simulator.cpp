#include "simulator/photo_simulator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "simulator/desk_scene.h"
#include "simulator/pencil_marks.h"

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
  if (c.shadowDepth > 0.0) {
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

}  // namespace

PagePicture PagePictureFrom(const cv::Mat& page, double pixelsPerMm,
                            const sheet::SheetLayout& layout) {
  return {page, pixelsPerMm, FindPrintedBoxes(page, pixelsPerMm, layout)};
}

std::vector<cv::Point2d> SquareCorners(const sheet::SheetLayout& layout,
                                       const PhotoConditions& conditions) {
  const double hw = layout.square.w / 2.0;
  const double hh = layout.square.h / 2.0;
  return {
      Project(conditions, layout.square.w, -hw, -hh), Project(conditions, layout.square.w, hw, -hh),
      Project(conditions, layout.square.w, hw, hh), Project(conditions, layout.square.w, -hw, hh)};
}

bool FitInFrame(const sheet::SheetLayout& layout, PhotoConditions& c, double margin) {
  bool kept = true;
  for (int attempt = 0; attempt < 100; ++attempt) {
    PhotoConditions centred = c;
    centred.offsetPx = {0.0, 0.0};
    const std::vector<cv::Point2d> corners = SquareCorners(layout, centred);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const cv::Point2d& p : corners) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    const double loX = margin - minX;
    const double hiX = kFrameWidth - 1 - margin - maxX;
    const double loY = margin - minY;
    const double hiY = kFrameHeight - 1 - margin - maxY;
    if (loX <= hiX && loY <= hiY) {
      c.offsetPx.x = std::clamp(c.offsetPx.x, loX, hiX);
      c.offsetPx.y = std::clamp(c.offsetPx.y, loY, hiY);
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

  PhotoConditions top = conditions;  // the top sheet's place
  bool anySheet = false;
  for (const PlacedSheet& sheet : sheets) {
    if (!sheet.markedPage || sheet.markedPage->empty()) continue;
    PhotoConditions placed = conditions;
    placed.rotationDeg = sheet.rotationDeg;
    placed.offsetPx = sheet.offsetPx;
    const cv::Matx33d h = PageToFrame(page, layout, placed, kSupersample);
    cv::warpPerspective(*sheet.markedPage, scene, h, big, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    top = placed;
    anySheet = true;
  }
  if (anySheet && !conditions.covers.empty()) {
    DrawCovers(scene, conditions.covers,
               [&](cv::Point2d mm) { return PageInScene(layout, top, mm, kSupersample); });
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
