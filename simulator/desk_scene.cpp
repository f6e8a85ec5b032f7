#include "simulator/desk_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace quorvel::sim {

namespace {

cv::Scalar RandomColour(cv::RNG& rng, double lo, double hi) {
  return cv::Scalar(rng.uniform(lo, hi), rng.uniform(lo, hi), rng.uniform(lo, hi));
}

cv::Point RandomPoint(cv::Size size, cv::RNG& rng) {
  return {rng.uniform(0, size.width), rng.uniform(0, size.height)};
}

void FillRotatedRect(cv::Mat& img, const cv::RotatedRect& r, const cv::Scalar& colour) {
  cv::Point2f p[4];
  r.points(p);
  std::vector<cv::Point> pts;
  for (const cv::Point2f& q : p) pts.emplace_back(cvRound(q.x), cvRound(q.y));
  cv::fillConvexPoly(img, pts, colour, cv::LINE_AA);
}

// A printed page lying about: white with lines of small dark words.
void DrawPrintedPaper(cv::Mat& img, cv::Size size, cv::RNG& rng) {
  const cv::Size2f extent(static_cast<float>(rng.uniform(160, 320)),
                          static_cast<float>(rng.uniform(200, 380)));
  const cv::Point2f centre(RandomPoint(size, rng));
  const float angle = static_cast<float>(rng.uniform(0.0, 180.0));
  cv::Mat paper(cvCeil(extent.height), cvCeil(extent.width), CV_8UC3, cv::Scalar(225, 230, 232));
  for (int y = 16; y < paper.rows - 16; y += rng.uniform(12, 18)) {
    for (int x = 14; x < paper.cols - 20;) {
      const int word = rng.uniform(8, 30);
      cv::rectangle(paper, {x, y}, {std::min(x + word, paper.cols - 14), y + 3},
                    cv::Scalar(40, 40, 40), -1);
      x += word + rng.uniform(5, 9);
    }
  }
  const cv::Point2f from[3] = {{0, 0}, {extent.width, 0}, {0, extent.height}};
  cv::RotatedRect r(centre, extent, angle);
  cv::Point2f p[4];
  r.points(p);  // bottom-left, top-left, top-right, bottom-right
  const cv::Point2f to[3] = {p[1], p[2], p[0]};
  cv::warpAffine(paper, img, cv::getAffineTransform(from, to), img.size(), cv::INTER_LINEAR,
                 cv::BORDER_TRANSPARENT);
}

}  // namespace

cv::Mat DrawDesk(cv::Size size, int clutter, cv::RNG& rng) {
  // Base colour: light wood, gray laminate or dark wood.
  const int kind = rng.uniform(0, 3);
  const cv::Scalar base = kind == 0   ? cv::Scalar(110, 150, 190)
                          : kind == 1 ? cv::Scalar(150, 150, 145)
                                      : cv::Scalar(50, 75, 100);
  // Slow variation and a grain along one direction.
  cv::Mat coarse(6, 8, CV_32F);
  rng.fill(coarse, cv::RNG::UNIFORM, 0.85, 1.15);
  cv::Mat shade;
  cv::resize(coarse, shade, size, 0, 0, cv::INTER_CUBIC);
  cv::Mat grain(size.height, size.width / 16 + 1, CV_32F);
  rng.fill(grain, cv::RNG::NORMAL, 0.0, 0.05);
  cv::resize(grain, grain, size, 0, 0, cv::INTER_LINEAR);
  shade += grain;
  cv::Mat desk(size, CV_32FC3);
  for (int y = 0; y < size.height; ++y) {
    const float* s = shade.ptr<float>(y);
    cv::Vec3f* d = desk.ptr<cv::Vec3f>(y);
    for (int x = 0; x < size.width; ++x) {
      d[x] = cv::Vec3f(static_cast<float>(base[0] * s[x]), static_cast<float>(base[1] * s[x]),
                       static_cast<float>(base[2] * s[x]));
    }
  }
  cv::Mat img;
  desk.convertTo(img, CV_8UC3);

  for (int i = 0; i < clutter; ++i) {
    switch (rng.uniform(0, 5)) {
      case 0: {  // a book or a phone
        const cv::RotatedRect r(cv::Point2f(RandomPoint(size, rng)),
                                cv::Size2f(static_cast<float>(rng.uniform(80, 300)),
                                           static_cast<float>(rng.uniform(60, 220))),
                                static_cast<float>(rng.uniform(0.0, 180.0)));
        FillRotatedRect(img, r, RandomColour(rng, 10, 200));
        break;
      }
      case 1: {  // a pen or pencil
        const cv::Point a = RandomPoint(size, rng);
        const double angle = rng.uniform(0.0, CV_PI);
        const double length = rng.uniform(120.0, 300.0);
        const cv::Point b(cvRound(a.x + length * std::cos(angle)),
                          cvRound(a.y + length * std::sin(angle)));
        cv::line(img, a, b, RandomColour(rng, 10, 120), rng.uniform(6, 14), cv::LINE_AA);
        break;
      }
      case 2: {  // a cable
        std::vector<cv::Point> pts{RandomPoint(size, rng)};
        for (int k = 0; k < 8; ++k) {
          pts.push_back(pts.back() + cv::Point(rng.uniform(-70, 70), rng.uniform(-70, 70)));
        }
        cv::polylines(img, pts, false, cv::Scalar(25, 25, 25), rng.uniform(5, 10), cv::LINE_AA);
        break;
      }
      case 3:
        DrawPrintedPaper(img, size, rng);
        break;
      default: {  // a cup seen from above
        const cv::Point c = RandomPoint(size, rng);
        const int r = rng.uniform(40, 80);
        cv::circle(img, c, r, RandomColour(rng, 120, 240), -1, cv::LINE_AA);
        cv::circle(img, c, r - 8, RandomColour(rng, 20, 90), -1, cv::LINE_AA);
        break;
      }
    }
  }
  return img;
}

void DrawArm(cv::Mat& scene, double reach, cv::RNG& rng) {
  const double w = scene.cols;
  const double h = scene.rows;
  const cv::Point2d base(rng.uniform(0.3, 0.7) * w, h + 40.0);
  const cv::Point2d tip(base.x + rng.uniform(-0.15, 0.15) * w, h * (1.0 - reach));
  const cv::Point2d dir = (tip - base) / cv::norm(tip - base);
  const cv::Point2d side(-dir.y, dir.x);
  const double armHalf = 0.09 * w;
  const double handHalf = 0.07 * w;
  const cv::Point2d wrist = tip - dir * (0.14 * w);
  const std::vector<cv::Point> arm = {base + side * armHalf,       wrist + side * handHalf,
                                      tip + side * handHalf * 0.6, tip - side * handHalf * 0.6,
                                      wrist - side * handHalf,     base - side * armHalf};
  const cv::Scalar skin(rng.uniform(90, 140), rng.uniform(120, 170), rng.uniform(170, 225));
  cv::fillPoly(scene, std::vector<std::vector<cv::Point>>{arm}, skin, cv::LINE_AA);
  // Fingers.
  for (int k = -2; k <= 2; ++k) {
    const cv::Point2d from = tip + side * (k * handHalf * 0.25);
    cv::line(scene, from, from + dir * (0.05 * w), skin, static_cast<int>(0.035 * w), cv::LINE_AA);
  }
}

}  // namespace quorvel::sim
