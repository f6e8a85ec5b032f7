#include "engine/bubble_grading.h"

#include <algorithm>
#include <bit>

#include <opencv2/imgproc.hpp>

#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace {

constexpr uchar kMarkValue = 255;

// Bubbles of a question that have a position: optionCount, but never beyond the stored spots.
size_t BubbleCount(const QuestionItem& item) {
  return std::min(static_cast<size_t>(std::max(item.optionCount, 0)), item.bubbles.size());
}

// Whether the window of a bubble lies inside the picture with a column and a row to spare.
// Worked out in 64 bits: positions and sizes come from template files.
bool WindowFits(const BubbleSpot& b, const QuestionItem& item, const cv::Mat& img) {
  return b.x >= 0 && b.y >= 0 && item.boxHeight > 0 && int64_t{b.x} + item.boxWidth < img.cols &&
         int64_t{b.y} + item.boxHeight < img.rows;
}

void DrawMarks(cv::Mat& sheetGray, const QuestionItem& item) {
  const uint32_t marked = static_cast<uint32_t>(item.markedMask);
  const uint32_t key = static_cast<uint32_t>(item.keyMask);
  const int w = sheetGray.cols;
  const int h = sheetGray.rows;
  uint32_t bit = 1;
  for (size_t k = 0; k < BubbleCount(item); ++k, bit = std::rotl(bit, 1)) {
    const BubbleSpot& b = item.bubbles[k];
    const int64_t right = int64_t{b.x} + item.boxWidth;
    const int64_t bottom = int64_t{b.y} + item.boxHeight;
    const int left = internal::ClampForDrawing(b.x, w);
    const int top = internal::ClampForDrawing(b.y, h);
    if (marked & bit) {
      cv::rectangle(
          sheetGray, cv::Point(left, top),
          cv::Point(internal::ClampForDrawing(right, w), internal::ClampForDrawing(bottom, h)),
          cv::Scalar(255, 0, 0, 0), 2, cv::LINE_8, 0);
    }
    if (key & bit) {
      const int middle = internal::ClampForDrawing(int64_t{b.y} + item.boxHeight / 2, h);
      cv::line(sheetGray, cv::Point(left, middle),
               cv::Point(internal::ClampForDrawing(right, w), middle),
               cv::Scalar(255, 255, 255, 255), 2, cv::LINE_8, 0);
    }
  }
}

}  // namespace

int64_t FillThreshold(const QuestionList& list) {
  // The first question's window sets the threshold for every question, whatever its options
  // (a first question without bubbles still has its window size). Only a first window of area
  // 0 or below is passed over: its threshold of 0 or less would take a single dark pixel in any
  // window as a filled bubble. The next question whose window has a positive area stands in for
  // it. When no window has one, no window can hold a pixel at all (such windows are skipped or
  // empty), so nothing can be read as filled and 0 serves.
  const auto area = [](const QuestionItem& q) { return int64_t{q.boxHeight} * q.boxWidth; };
  const auto first =
      std::find_if(list.begin(), list.end(), [&](const QuestionItem& q) { return area(q) > 0; });
  return first == list.end() ? 0 : area(*first) / 2;
}

int SampleBubbles(const cv::Mat& sheetMarks, QuestionList& list) {
  if (list.empty()) return 1;
  const int64_t threshold = FillThreshold(list);
  const bool readable = internal::IsGray8(sheetMarks);
  for (QuestionItem& item : list) {
    for (size_t k = 0; readable && k < BubbleCount(item); ++k) {
      BubbleSpot& b = item.bubbles[k];
      if (!WindowFits(b, item, sheetMarks)) continue;
      b.darkCount +=
          internal::CountInWindow(sheetMarks, b.x, b.y, item.boxWidth, item.boxHeight, kMarkValue);
    }
  }
  for (QuestionItem& item : list) {
    uint32_t marked = 0;
    uint32_t bit = 1;
    for (size_t k = 0; k < BubbleCount(item); ++k, bit = std::rotl(bit, 1)) {
      if (item.bubbles[k].darkCount > threshold) marked |= bit;
    }
    item.markedMask = static_cast<int32_t>(marked);
  }
  return 1;
}

float ScoreQuestion(const QuestionItem& item) {
  const uint32_t key = static_cast<uint32_t>(item.keyMask);
  const uint32_t marked = static_cast<uint32_t>(item.markedMask);
  const int nKey = std::popcount(key);
  const int nHit = std::popcount(key & marked);
  const int nAll = std::popcount(key | marked);
  float score = 0.0f;
  if (nHit > 0) {
    if (nKey >= nAll && nKey > nHit) score = item.partialScore;
    if (nHit == nAll) score = item.fullScore;
  }
  return score;
}

float GradeSheetInPlace(const cv::Mat& sheetMarks, cv::Mat& sheetGray, QuestionList& list) {
  SampleBubbles(sheetMarks, list);
  const bool drawable = internal::IsGray8(sheetGray);
  float total = 0.0f;
  for (QuestionItem& item : list) {
    item.gainedScore = ScoreQuestion(item);
    total += item.gainedScore;
    if (drawable) DrawMarks(sheetGray, item);
  }
  return total;
}

float GradeSheet(const cv::Mat& sheetMarks, cv::Mat& sheetGray, QuestionList list) {
  return GradeSheetInPlace(sheetMarks, sheetGray, list);
}

}  // namespace quorvel
