#include "simulator/printed_page.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quorvel::sim {

namespace {

// A pixel shows the boxes' drop-out ink where its red exceeds the larger of green and blue by
// more than this; black and gray ink give no such excess.
constexpr float kRednessThreshold = 10.0f;
// Darker than this on the gray page is dark ink.
constexpr int kDarkThreshold = 128;
// A side of a box is measured in a band this share of the box's smaller extent wide, starting
// at the box's outer edge: wide enough for the outline at any resolution, clear of the letter.
constexpr double kSideBandShare = 0.3;
// The top and bottom sides are measured near the box's ends only, within this share of its width
// from either end, away from the letter printed in the box's middle.
constexpr double kEndShare = 0.3;
// Less of a pixel than this share counts as no ink.
constexpr double kInkShare = 0.02;
// Pixels measured outside a square's line for the paper's level.
constexpr int kPaperPixels = 3;

cv::Mat Redness(const cv::Mat& page) {
  cv::Mat red(page.size(), CV_32F);
  for (int y = 0; y < page.rows; ++y) {
    const cv::Vec3b* p = page.ptr<cv::Vec3b>(y);
    float* r = red.ptr<float>(y);
    for (int x = 0; x < page.cols; ++x) {
      r[x] = std::max(0.0f, static_cast<float>(p[x][2]) - std::max(p[x][0], p[x][1]));
    }
  }
  return red;
}

// The coordinate a profile runs along: x across a box's left or right side, y across its top or
// bottom.
enum class Axis { kX, kY };

// The ink across one side of a box, added up along the side: a profile that runs from the paper
// outside the box across the outline into the box.
struct SideProfile {
  std::vector<double> ink;  // per pixel across the side
  int first = 0;            // the pixel coordinate of ink[0]
  int lines = 0;            // pixels added up along the side

  // Adds a band of the side; the bands of one side all start at the same place across it.
  void Add(const cv::Mat& red, const cv::Rect& band, Axis axis) {
    const bool across = axis == Axis::kX;
    first = across ? band.x : band.y;
    ink.resize(across ? band.width : band.height, 0.0);
    lines += across ? band.height : band.width;
    for (int y = band.y; y < band.y + band.height; ++y) {
      const float* r = red.ptr<float>(y);
      for (int x = band.x; x < band.x + band.width; ++x) {
        ink[across ? x - band.x : y - band.y] += r[x];
      }
    }
  }
  // The outline's middle in pixel edges (pixel i spans i to i + 1), from where its ink begins and
  // ends. The renderer covers each pixel by the share of it that the outline takes, so the first
  // inked pixel is covered from its far side and the last from its near side; `full` is the ink
  // of a fully covered pixel. Nothing when the side shows no ink.
  std::optional<double> Middle(double full) const {
    std::optional<double> from, to;
    for (size_t i = 0; i < ink.size(); ++i) {
      const double share = std::min(1.0, ink[i] / (full * lines));
      if (share < kInkShare) continue;
      if (!from) from = first + static_cast<double>(i) + 1.0 - share;
      to = first + static_cast<double>(i) + share;
    }
    if (!from) return std::nullopt;
    return (*from + *to) / 2.0;
  }
  // The outline's width in pixels.
  double Width(double full) const {
    double sum = 0.0;
    for (double v : ink) sum += v;
    return sum / (full * lines);
  }
};

// Measures one box whose outline lies within `b` (pixels), with paper all round it; nothing if
// a side shows no ink.
std::optional<sheet::RectMm> MeasureBox(const cv::Mat& red, const cv::Rect& b, double ppm) {
  const int band =
      std::max(2, static_cast<int>(std::lround(kSideBandShare * std::min(b.width, b.height))));
  const int end = static_cast<int>(std::lround(kEndShare * b.width));
  if (b.height <= 2 * band || end <= band) return std::nullopt;
  // A fully covered pixel's ink: the outline is wide enough for one at the resolutions measured.
  float full = 0.0f;
  for (int y = b.y; y < b.y + b.height; ++y) {
    const float* r = red.ptr<float>(y);
    full = std::max(full, *std::max_element(r + b.x, r + b.x + b.width));
  }
  if (full <= 0.0f) return std::nullopt;
  SideProfile left, right, top, bottom;
  left.Add(red, {b.x, b.y + band, band, b.height - 2 * band}, Axis::kX);
  right.Add(red, {b.x + b.width - band, b.y + band, band, b.height - 2 * band}, Axis::kX);
  // The top and bottom sides near both ends, where the letter is not.
  for (const int from : {b.x + band, b.x + b.width - end}) {
    top.Add(red, {from, b.y, end - band, band}, Axis::kY);
    bottom.Add(red, {from, b.y + b.height - band, end - band, band}, Axis::kY);
  }
  const std::optional<double> l = left.Middle(full), r = right.Middle(full);
  const std::optional<double> t = top.Middle(full), u = bottom.Middle(full);
  if (!l || !r || !t || !u) return std::nullopt;
  // The sides' middles lie half an outline inside the box's edge.
  const double outline = (left.Width(full) + right.Width(full)) / 2.0;
  const double w = *r - *l + outline;
  const double h = *u - *t + outline;
  return sheet::RectMm{(*l - outline / 2.0) / ppm, (*t - outline / 2.0) / ppm, w / ppm, h / ppm};
}

// Where the square's ink begins along `line`, gray values from the paper outside the square
// across its line into it: in pixels from the line's start (pixel i spans i to i + 1), from how
// much of each pixel the ink covers. Negative when the line never reaches full ink.
double EdgeAlong(const std::vector<double>& line) {
  if (line.size() <= kPaperPixels) return -1.0;
  double paper = 0.0;
  for (int i = 0; i < kPaperPixels; ++i) paper += line[i];
  paper /= kPaperPixels;
  // The line's full darkness: the darkest value met. Ink covers a pixel by the share its value
  // has fallen from the paper's towards it.
  const double ink = *std::min_element(line.begin(), line.end());
  if (paper - ink < 50.0) return -1.0;
  double covered = 0.0;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    const double share = std::clamp((paper - line[i]) / (paper - ink), 0.0, 1.0);
    covered += share;
    if (share >= 0.999 && i >= kPaperPixels) break;
  }
  if (i == line.size()) return -1.0;
  return static_cast<double>(i + 1) - covered;
}

}  // namespace

PrintedBoxes FindPrintedBoxes(const cv::Mat& page, double ppm, const sheet::SheetLayout& layout) {
  PrintedBoxes found;
  for (const sheet::QuestionBoxes& q : layout.questions) found.emplace_back(q.boxes.size());
  if (page.empty() || page.type() != CV_8UC3 || ppm <= 0.0) return found;
  const cv::Mat red = Redness(page);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(red > kRednessThreshold, labels, stats, centroids,
                                                 8, CV_32S);
  std::vector<cv::Rect> boxes;
  for (int k = 1; k < n; ++k) {
    boxes.emplace_back(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                       stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
  }
  for (size_t i = 0; i < layout.questions.size(); ++i) {
    for (size_t k = 0; k < layout.questions[i].boxes.size(); ++k) {
      // The outline's shape nearest the layout's place: larger than the letter inside it, and
      // within half a box of where the layout put the box.
      const sheet::RectMm& meant = layout.questions[i].boxes[k];
      const cv::Point2d centre(meant.CenterX() * ppm, meant.CenterY() * ppm);
      const cv::Size2d size(meant.w * ppm, meant.h * ppm);
      const cv::Rect* best = nullptr;
      for (const cv::Rect& b : boxes) {
        if (b.width < size.width / 2.0 || b.height < size.height / 2.0) continue;
        if (std::abs(b.x + b.width / 2.0 - centre.x) > size.width / 2.0 ||
            std::abs(b.y + b.height / 2.0 - centre.y) > size.height / 2.0) {
          continue;
        }
        if (!best || b.area() > best->area()) best = &b;
      }
      // One pixel more all round takes in the faint edge pixels that the threshold left out.
      if (best) {
        const cv::Rect grown =
            (*best + cv::Size(2, 2) - cv::Point(1, 1)) & cv::Rect({}, red.size());
        found[i][k] = MeasureBox(red, grown, ppm);
      }
    }
  }
  return found;
}

std::optional<sheet::RectMm> FindPrintedSquare(const cv::Mat& page, double ppm) {
  if (page.empty() || page.type() != CV_8UC3 || ppm <= 0.0) return std::nullopt;
  cv::Mat gray;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  cv::Mat labels, stats, centroids;
  const int n =
      cv::connectedComponentsWithStats(gray < kDarkThreshold, labels, stats, centroids, 8, CV_32S);
  int largest = 0;
  for (int k = 1; k < n; ++k) {
    if (largest == 0 ||
        stats.at<int>(k, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) {
      largest = k;
    }
  }
  if (largest == 0) return std::nullopt;
  const cv::Rect b(
      stats.at<int>(largest, cv::CC_STAT_LEFT), stats.at<int>(largest, cv::CC_STAT_TOP),
      stats.at<int>(largest, cv::CC_STAT_WIDTH), stats.at<int>(largest, cv::CC_STAT_HEIGHT));
  // Lines into the square from the paper around it, over the middle half of each side (away from
  // the rounded corners), each as long as a quarter of the square, which the line never is.
  const int reachX = b.width / 4;
  const int reachY = b.height / 4;
  const int outside = kPaperPixels + 2;
  if (b.x < outside || b.y < outside || b.x + b.width + outside > gray.cols ||
      b.y + b.height + outside > gray.rows) {
    return std::nullopt;
  }
  double edges[4] = {0.0, 0.0, 0.0, 0.0};  // left, right, top, bottom, in pixel edges
  int counts[4] = {0, 0, 0, 0};
  auto add = [&](int side, double at) {
    if (at < 0.0) return;
    edges[side] += at;
    ++counts[side];
  };
  std::vector<double> line;
  for (int y = b.y + b.height / 4; y < b.y + 3 * b.height / 4; ++y) {
    const uchar* row = gray.ptr<uchar>(y);
    line.assign(row + b.x - outside, row + b.x + reachX);
    add(0, b.x - outside + EdgeAlong(line));
    line.clear();
    for (int x = b.x + b.width - 1 + outside; x >= b.x + b.width - reachX; --x) {
      line.push_back(row[x]);
    }
    add(1, b.x + b.width + outside - EdgeAlong(line));
  }
  for (int x = b.x + b.width / 4; x < b.x + 3 * b.width / 4; ++x) {
    line.clear();
    for (int y = b.y - outside; y < b.y + reachY; ++y) line.push_back(gray.at<uchar>(y, x));
    add(2, b.y - outside + EdgeAlong(line));
    line.clear();
    for (int y = b.y + b.height - 1 + outside; y >= b.y + b.height - reachY; --y) {
      line.push_back(gray.at<uchar>(y, x));
    }
    add(3, b.y + b.height + outside - EdgeAlong(line));
  }
  for (int side = 0; side < 4; ++side) {
    if (counts[side] == 0) return std::nullopt;
    edges[side] /= counts[side];
  }
  return sheet::RectMm{edges[0] / ppm, edges[2] / ppm, (edges[1] - edges[0]) / ppm,
                       (edges[3] - edges[2]) / ppm};
}

}  // namespace quorvel::sim
