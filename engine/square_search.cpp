#include "engine/square_search.h"

#include <algorithm>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

constexpr int kPaperReach = 21;     // closing size: wider than the line, narrower than a shadow
constexpr double kDarkShare = 140;  // of 255: darker than this share of the paper around is dark
constexpr double kMinShare = 0.10;  // of the picture's area, for an outline's bounding box

}  // namespace

int FindSquareCandidates(const cv::Mat& gray, int margin, int most, SquareSearchWork& work,
                         std::vector<SquareCorners>& candidates, std::vector<cv::Rect>& boxes) {
  candidates.clear();
  boxes.clear();
  if (gray.empty() || gray.type() != CV_8UC1) return 0;
  // The paper's own brightness around every pixel (the dark line and marks closed over), and
  // each pixel against it: a shadow or dim light darkens the paper and the line alike.
  if (work.kernel.empty()) {
    work.kernel = cv::getStructuringElement(cv::MORPH_RECT, {kPaperReach, kPaperReach});
  }
  cv::morphologyEx(gray, work.paper, cv::MORPH_CLOSE, work.kernel);
  cv::divide(gray, work.paper, work.dark, 255.0);
  cv::threshold(work.dark, work.dark, kDarkShare, 255, cv::THRESH_BINARY_INV);
  cv::findContours(work.dark, work.outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  const double minArea = kMinShare * gray.total();
  work.boxes.clear();
  work.order.clear();
  for (size_t k = 0; k < work.outlines.size(); ++k) {
    const cv::Rect box = cv::boundingRect(work.outlines[k]);
    work.boxes.push_back(box);
    const bool inside = box.x >= margin && box.y >= margin &&
                        box.x + box.width - 1 <= gray.cols - margin &&
                        box.y + box.height - 1 <= gray.rows - margin;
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
