#include "engine/sheet_locator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/internal/component_summary.h"
#include "engine/internal/perspective_warp.h"
#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace {

constexpr int kMargin = 10;              // the frame must stay this far inside the picture
constexpr int64_t kMinBoxArea = 100;     // product of the bounding box's extents
constexpr int kCornerPixels = 11;        // pixels averaged into one corner
constexpr float kMinBorderRatio = 0.7f;  // share of the border the warped frame must cover

// Walks the diagonals from one picture corner, d = 0, 1, ..., S - 1 and t = 0..d, visiting
// (x0 + sx * t, y0 + sy * (d - t)) and averaging the first 11 pixels labelled `best`.
// Returns false when the walk ends before 11 were met.
bool SearchCorner(const LabelMap& map, int32_t best, int x0, int sx, int y0, int sy,
                  cv::Point2f& corner) {
  const int s = std::min(map.width, map.height);
  float sumX = 0.0f;
  float sumY = 0.0f;
  int met = 0;
  for (int d = 0; d < s; ++d) {
    for (int t = 0; t <= d; ++t) {
      const int x = x0 + sx * t;
      const int y = y0 + sy * (d - t);
      if (map.at(x, y) != best) continue;
      sumX += static_cast<float>(x);
      sumY += static_cast<float>(y);
      if (++met == kCornerPixels) {
        corner = {sumX / kCornerPixels, sumY / kCornerPixels};
        return true;
      }
    }
  }
  return false;
}

// Makes an output image of the frame's size, cleared, when the caller handed in another one.
void FitOutput(cv::Mat& out, const cv::Mat& like) {
  if (out.size() != like.size() || out.type() != CV_8UC1) {
    out.create(like.size(), CV_8UC1);
    out.setTo(0);
  }
}

// The locator's warp of the marks and the gray picture onto the sheet pictures.
void WarpOnto(const cv::Matx33f& transform, const cv::Mat& rawMarks, cv::Mat& sheetMarks,
              const cv::Mat& gray, cv::Mat& sheetGray, internal::OutsideSource outside) {
  const internal::WarpPair pairs[] = {{&rawMarks, &sheetMarks}, {&gray, &sheetGray}};
  if (internal::WarpPerspectiveNearest(transform, pairs, outside)) return;
  // Pictures the fast warp does not take (huge, or sharing memory): OpenCV's gives the same.
  if (outside == internal::OutsideSource::kWriteZero) {
    internal::Clear(sheetMarks);
    internal::Clear(sheetGray);
  }
  const cv::Mat transformView(transform);
  cv::warpPerspective(rawMarks, sheetMarks, transformView, sheetMarks.size(), cv::INTER_NEAREST,
                      cv::BORDER_TRANSPARENT);
  cv::warpPerspective(gray, sheetGray, transformView, sheetGray.size(), cv::INTER_NEAREST,
                      cv::BORDER_TRANSPARENT);
}

// Steps from the largest component on; the outputs are written only when the code is >= 1 or -6.
int Locate(const LabelMap& map, std::span<const ComponentSummary> summaries,
           const cv::Mat& rawMarks, cv::Mat& sheetMarks, const cv::Mat& gray, cv::Mat& sheetGray,
           internal::SheetOutputs outputs, internal::FoundSquare* found) {
  const int w = gray.cols;
  const int h = gray.rows;
  if (summaries.size() <= 1) return kLocateNoComponent;
  int32_t best = 0;
  int most = 0;
  for (size_t k = 1; k < summaries.size(); ++k) {
    if (summaries[k].pixels > most) {
      most = summaries[k].pixels;
      best = static_cast<int32_t>(k);
    }
  }
  if (best == 0) return kLocateEmpty;
  const ComponentSummary& box = summaries[best];

  if (box.minX < kMargin || box.minY < kMargin || box.maxX > w - kMargin ||
      box.maxY > h - kMargin) {
    return kLocateTooCloseToBound;
  }
  if (int64_t{box.maxY - box.minY} * (box.maxX - box.minX) < kMinBoxArea) return kLocateTooSmall;

  // Source corners top-left, top-right, bottom-right, bottom-left, onto the picture's corners.
  std::array<cv::Point2f, 4> from;
  if (!SearchCorner(map, best, 0, 1, 0, 1, from[0]) ||
      !SearchCorner(map, best, w - 1, -1, 0, 1, from[1]) ||
      !SearchCorner(map, best, w - 1, -1, h - 1, -1, from[2]) ||
      !SearchCorner(map, best, 0, 1, h - 1, -1, from[3])) {
    return kLocateNoCorner;
  }
  if (found) {
    found->component = best;
    found->corners = from;
  }
  const std::array<cv::Point2f, 4> to = {
      cv::Point2f(0.0f, 0.0f), cv::Point2f(static_cast<float>(w - 1), 0.0f),
      cv::Point2f(static_cast<float>(w - 1), static_cast<float>(h - 1)),
      cv::Point2f(0.0f, static_cast<float>(h - 1))};
  // The transform is solved in double precision and handed to the warp in single precision, as
  // the sheet reader has always done; that rounding decides single pixels at the sheet's edges.
  cv::Matx33f transform;
  cv::Mat transformView(3, 3, CV_32FC1, transform.val);
  cv::getPerspectiveTransform(from.data(), to.data()).convertTo(transformView, CV_32FC1);

  FitOutput(sheetMarks, gray);
  FitOutput(sheetGray, gray);
  const internal::WarpPair pairs[] = {{&rawMarks, &sheetMarks}, {&gray, &sheetGray}};
  int onBorder = 0;
  if (outputs == internal::SheetOutputs::kWarpPending && found && internal::WarpTakes(pairs)) {
    // The border of the warped marks, pixel by pixel, without the warp.
    found->warpPending = true;
    found->transform = transform;
    onBorder = internal::WarpProbe(transform, rawMarks).CountOnBorder(gray.size(), 255);
  } else {
    WarpOnto(transform, rawMarks, sheetMarks, gray, sheetGray,
             outputs == internal::SheetOutputs::kClearedByCaller
                 ? internal::OutsideSource::kKeep
                 : internal::OutsideSource::kWriteZero);
    internal::ForEachBorderPosition(
        w, h, [&](int x, int y) { onBorder += sheetMarks.ptr<uchar>(y)[x] == 255; });
  }
  const float ratio = static_cast<float>(onBorder) / static_cast<float>(2 * (w + h));
  if (ratio < kMinBorderRatio) return kLocateNoSquare;
  return best;
}

}  // namespace

int LocateSheet(const LabelMap& map, int count, const cv::Mat& rawMarks, cv::Mat& sheetMarks,
                const cv::Mat& gray, cv::Mat& sheetGray) {
  if (count <= 0) return kLocateNoComponent;
  if (!internal::SameGray8(rawMarks, gray) || map.width != gray.cols || map.height != gray.rows ||
      map.labels.size() != gray.total()) {
    return kLocateNoComponent;
  }
  const int w = gray.cols;
  const int h = gray.rows;
  // A labelling never gives more components than pixels; a larger count cannot match the map.
  if (static_cast<size_t>(count) > map.labels.size()) return kLocateBadLabel;

  // The histogram also keeps each component's bounding box, so that the label map is read only
  // once; it is still the one allocation besides the matrix.
  std::vector<ComponentSummary> histogram(static_cast<size_t>(count) + 1,
                                          ComponentSummary::Empty(w, h));
  for (int y = 0; y < h; ++y) {
    const bool valid = internal::ForEachNonZero(map.labels.data() + static_cast<size_t>(y) * w, w,
                                                [&](int x, int32_t v) {
                                                  if (v > count || v < 0) return false;
                                                  histogram[v].Add(x, y);
                                                  return true;
                                                });
    if (!valid) return kLocateBadLabel;
  }
  return internal::LocateSummarizedSheet(map, histogram, rawMarks, sheetMarks, gray, sheetGray,
                                         internal::SheetOutputs::kClearedByCaller);
}

namespace internal {

int LocateSummarizedSheet(const LabelMap& map, std::span<const ComponentSummary> summaries,
                          const cv::Mat& rawMarks, cv::Mat& sheetMarks, const cv::Mat& gray,
                          cv::Mat& sheetGray, SheetOutputs outputs, FoundSquare* found) {
  if (found) *found = {};
  const int code = Locate(map, summaries, rawMarks, sheetMarks, gray, sheetGray, outputs, found);
  const bool warped = code > 0 || code == kLocateNoSquare;
  if (!warped && outputs != SheetOutputs::kClearedByCaller) {
    Clear(sheetMarks);
    Clear(sheetGray);
  }
  return code;
}

void FinishLocatedWarp(FoundSquare& found, const cv::Mat& rawMarks, cv::Mat& sheetMarks,
                       const cv::Mat& gray, cv::Mat& sheetGray) {
  if (!found.warpPending) return;
  found.warpPending = false;
  WarpOnto(found.transform, rawMarks, sheetMarks, gray, sheetGray, OutsideSource::kWriteZero);
}

}  // namespace internal

}  // namespace quorvel
