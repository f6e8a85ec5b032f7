#include "engine/review_picture.h"

#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace {

// Draws `width` one-pixel rings around `window`, the first `margin` pixels outside it.
void Ring(cv::Mat& picture, const cv::Rect& window, int margin, int width,
          const cv::Scalar& colour) {
  for (int i = 0; i < width; ++i) {
    // Wide arithmetic and clamped corners: a template's window may lie anywhere.
    const int64_t out = margin + i;
    const cv::Point from(internal::ClampForDrawing(int64_t{window.x} - out, picture.cols),
                         internal::ClampForDrawing(int64_t{window.y} - out, picture.rows));
    const cv::Point to(
        internal::ClampForDrawing(int64_t{window.x} + window.width - 1 + out, picture.cols),
        internal::ClampForDrawing(int64_t{window.y} + window.height - 1 + out, picture.rows));
    cv::rectangle(picture, from, to, colour, 1, cv::LINE_8);
  }
}

// The box of a read bubble: two pixels wide, from the window's first pixel outside. A missed key
// bubble's outline: one pixel in the same place. The amber frame: two pixels, clear of both.
constexpr int kBoxMargin = 1;
constexpr int kBoxWidth = 2;
constexpr int kKeyWidth = 1;
constexpr int kUnclearMargin = 4;
constexpr int kUnclearWidth = 2;

// The bubbles of one column of which one is to be filled (a digit, the form): boxed when read as
// filled, framed in amber when their count lies in the band.
void ReviewColumn(cv::Mat& review, const std::vector<BubbleSpot>& bubbles, int32_t boxWidth,
                  int32_t boxHeight, int32_t filledMask, const int32_t* darkCounts, size_t counts,
                  int64_t threshold, const ConfidenceBand& band) {
  for (size_t d = 0; d < bubbles.size() && d < counts; ++d) {
    const cv::Rect window(bubbles[d].x, bubbles[d].y, boxWidth, boxHeight);
    if (filledMask & (1 << d)) Ring(review, window, kBoxMargin, kBoxWidth, kReviewDigit);
    if (InConfidenceBand(darkCounts[d], threshold, band)) {
      Ring(review, window, kUnclearMargin, kUnclearWidth, kReviewUnclear);
    }
  }
}

// The form's text: this far right of the last bubble's window, its baseline on the window's
// bottom.
constexpr int kFormTextGap = 8;
constexpr double kFormTextScale = 0.5;

}  // namespace

void DrawReviewPicture(const cv::Mat& seenGray, const QuestionList& graded, cv::Mat& review,
                       const ConfidenceBand& band) {
  if (seenGray.empty() || seenGray.type() != CV_8UC1) {
    review.release();
    return;
  }
  cv::cvtColor(seenGray, review, cv::COLOR_GRAY2BGR);
  const int64_t threshold = FillThreshold(graded);
  for (const QuestionItem& item : graded) {
    const bool right = item.keyMask != 0 && item.markedMask == item.keyMask;
    const cv::Scalar& boxColour =
        item.keyMask == 0 ? kReviewKey : (right ? kReviewRight : kReviewWrong);
    for (size_t k = 0; k < item.bubbles.size(); ++k) {
      const BubbleSpot& b = item.bubbles[k];
      const cv::Rect window(b.x, b.y, item.boxWidth, item.boxHeight);
      const int32_t bit = 1 << k;
      if (item.markedMask & bit) {
        Ring(review, window, kBoxMargin, kBoxWidth, boxColour);
      } else if (!right && (item.keyMask & bit)) {
        Ring(review, window, kBoxMargin, kKeyWidth, kReviewKey);
      }
      if (InConfidenceBand(b.darkCount, threshold, band)) {
        Ring(review, window, kUnclearMargin, kUnclearWidth, kReviewUnclear);
      }
    }
  }
}

void DrawReviewNumber(cv::Mat& review, const NumberColumns& columns, const NumberReading& number,
                      int64_t threshold, const ConfidenceBand& band) {
  if (review.empty() || review.type() != CV_8UC3) return;
  for (size_t i = 0; i < columns.size() && i < number.columns.size(); ++i) {
    const NumberColumn& c = columns[i];
    const DigitReading& read = number.columns[i];
    ReviewColumn(review, c.bubbles, c.boxWidth, c.boxHeight, read.filledMask,
                 read.darkCounts.data(), read.darkCounts.size(), threshold, band);
  }
}

void DrawReviewForm(cv::Mat& review, const FormBlock& block, const FormReading& form,
                    int64_t threshold, const ConfidenceBand& band) {
  if (review.empty() || review.type() != CV_8UC3 || block.bubbles.empty()) return;
  ReviewColumn(review, block.bubbles, block.boxWidth, block.boxHeight, form.filledMask,
               form.darkCounts.data(), form.darkCounts.size(), threshold, band);
  const BubbleSpot& last = block.bubbles.back();
  const cv::Point at(
      internal::ClampForDrawing(int64_t{last.x} + block.boxWidth + kFormTextGap, review.cols),
      internal::ClampForDrawing(int64_t{last.y} + block.boxHeight, review.rows));
  cv::putText(review, FormText(form), at, cv::FONT_HERSHEY_SIMPLEX, kFormTextScale, kReviewDigit, 1,
              cv::LINE_8);
}

}  // namespace quorvel
