#include "engine/square_search.h"

#include <algorithm>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

constexpr int kPaperReach = 21;     // closing size: wider than the line, narrower than a shadow
constexpr double kDarkShare = 140;  // of 255: darker than this share of the paper around is dark
constexpr double kMinShare = 0.10;  // of the picture's area, for an outline's bounding box

// The sheet's line: 2 mm wide on a square 252 mm wide.
constexpr float kLineShare = 2.0f / 252.0f;
constexpr float kMinLine = 1.5f;        // pixels: the line's width at least, blurred as it is
constexpr float kPaperGap = 2.5f;       // pixels beyond the line's edges where paper is looked for
constexpr float kLineDarkness = 0.75f;  // the line at most this share of the paper either side
constexpr float kMinStep = 12.0f;       // levels the line lies below the paper at least (noise)
constexpr float kPaperBalance = 0.5f;   // the paper outside at least this share of that inside
constexpr float kMinShown = 0.6f;       // share of a side's traced points that must show the line

// The gray level nearest to (x, y); false outside the picture.
bool Level(const cv::Mat& gray, cv::Point2f p, float& value) {
  const int x = cvRound(p.x);
  const int y = cvRound(p.y);
  if (x < 0 || y < 0 || x >= gray.cols || y >= gray.rows) return false;
  value = gray.ptr<uchar>(y)[x];
  return true;
}

// Whether the profile across the side at outer-edge point `at`, inward normal `n`, shows the line:
// paper just outside, a dark run from the edge on about `width` wide, paper just inside it.
bool ShowsLineAt(const cv::Mat& gray, cv::Point2f at, cv::Point2f n, float width) {
  float outside = 0.0f, inside = 0.0f;
  if (!Level(gray, at - n * kPaperGap, outside)) return false;
  if (!Level(gray, at + n * (width + kPaperGap), inside)) return false;
  float line = 255.0f;
  for (float t = 0.0f; t <= width; t += 0.5f) {
    float v = 0.0f;
    if (!Level(gray, at + n * t, v)) return false;
    line = std::min(line, v);
  }
  const float paper = std::min(outside, inside);
  return line <= kLineDarkness * paper && paper - line >= kMinStep &&
         outside >= kPaperBalance * inside;
}

}  // namespace

bool ShowsSquareLine(const cv::Mat& gray, const SquareCorners& corners, const SquareSides& sides) {
  if (gray.empty() || gray.type() != CV_8UC1) return false;
  const cv::Mat quad(4, 1, CV_32FC2, const_cast<cv::Point2f*>(corners.data()));
  if (!cv::isContourConvex(quad) || cv::contourArea(quad) < kMinShare * gray.total()) return false;
  const cv::Point2f centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  const float across = 0.5f * static_cast<float>(cv::norm(corners[1] - corners[0]) +
                                                 cv::norm(corners[2] - corners[3]));
  const float width = std::max(kMinLine, kLineShare * across);
  // Each side from its first corner to its last, as the sides are traced.
  constexpr int kFrom[4] = {0, 1, 3, 0};
  constexpr int kTo[4] = {1, 2, 2, 3};
  for (int k = 0; k < 4; ++k) {
    const EdgeChain& chain = sides[k];
    if (chain.empty()) return false;
    const cv::Point2f d = corners[kTo[k]] - corners[kFrom[k]];
    const float length = static_cast<float>(cv::norm(d));
    if (length < 1.0f) return false;
    cv::Point2f n(-d.y / length, d.x / length);
    if (n.dot(centre - corners[kFrom[k]]) < 0.0f) n = -n;
    size_t shown = 0;
    for (const cv::Point2f& p : chain) shown += ShowsLineAt(gray, p, n, width);
    if (static_cast<float>(shown) < kMinShown * static_cast<float>(chain.size())) return false;
  }
  return true;
}

int FindSquareCandidates(const cv::Mat& gray, int margin, int most, SquareSearchWork& work,
                         std::vector<SquareCorners>& candidates, std::vector<cv::Rect>& boxes) {
  candidates.clear();
  boxes.clear();
  if (gray.cols < 2 || gray.rows < 2 || gray.type() != CV_8UC1) return 0;
  // The paper's own brightness around every pixel (the dark line and marks closed over), and
  // each pixel against it: a shadow or dim light darkens the paper and the line alike.
  // At half the size, each pixel the darkest of its four: the corners need only be rough (the
  // trace finds the edge), a quarter of the pixels costs a quarter and breaks a dim desk into
  // fewer flecks, and a thin line stays as dark as it was.
  if (work.kernel.empty()) {
    work.kernel =
        cv::getStructuringElement(cv::MORPH_RECT, {kPaperReach / 2 + 1, kPaperReach / 2 + 1});
    work.pair = cv::getStructuringElement(cv::MORPH_RECT, {2, 2});
  }
  cv::erode(gray, work.darkest, work.pair);
  cv::resize(work.darkest, work.half, {gray.cols / 2, gray.rows / 2}, 0, 0, cv::INTER_NEAREST);
  cv::morphologyEx(work.half, work.paper, cv::MORPH_CLOSE, work.kernel);
  cv::divide(work.half, work.paper, work.dark, 255.0);
  cv::threshold(work.dark, work.dark, kDarkShare, 255, cv::THRESH_BINARY_INV);
  cv::findContours(work.dark, work.outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  const double minArea = kMinShare * gray.total();
  work.boxes.clear();
  work.order.clear();
  for (size_t k = 0; k < work.outlines.size(); ++k) {
    for (cv::Point& p : work.outlines[k]) p = {2 * p.x, 2 * p.y};
    const cv::Rect box = cv::boundingRect(work.outlines[k]);
    work.boxes.push_back(box);
    // Half-size pixels and their darkest-of-four widen a box by up to two pixels each way; the
    // square's traced edge keeps the margin exactly.
    const int reach = margin - 2;
    const bool inside = box.x >= reach && box.y >= reach &&
                        box.x + box.width - 1 <= gray.cols - reach &&
                        box.y + box.height - 1 <= gray.rows - reach;
    if (inside && box.area() >= minArea) work.order.push_back(static_cast<int>(k));
  }
  std::sort(work.order.begin(), work.order.end(),
            [&](int a, int b) { return work.boxes[a].area() > work.boxes[b].area(); });
  for (int k : work.order) {
    if (static_cast<int>(candidates.size()) >= most) break;
    // Extreme points along the diagonals, as the corner searches from the picture's corners.
    const std::vector<cv::Point>& outline = work.outlines[k];
    cv::Point tl = outline[0], tr = outline[0], br = outline[0], bl = outline[0];
    for (const cv::Point& p : outline) {
      if (p.x + p.y < tl.x + tl.y) tl = p;
      if (p.x + p.y > br.x + br.y) br = p;
      if (p.x - p.y > tr.x - tr.y) tr = p;
      if (p.x - p.y < bl.x - bl.y) bl = p;
    }
    candidates.push_back({cv::Point2f(tl), cv::Point2f(tr), cv::Point2f(br), cv::Point2f(bl)});
    boxes.push_back(work.boxes[k]);
  }
  return static_cast<int>(candidates.size());
}

}  // namespace quorvel
