#include "engine/number_reading.h"

#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/internal/bubble_column.h"
#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace internal {
namespace {

constexpr uchar kMarkValue = 255;

// As for answer bubbles: the window lies inside the picture with a column and a row to spare.
// Worked out in 64 bits: positions and sizes come from template files.
bool WindowFits(const BubbleSpot& b, int32_t boxWidth, int32_t boxHeight, const cv::Mat& img) {
  return b.x >= 0 && b.y >= 0 && boxHeight > 0 && boxWidth > 0 &&
         int64_t{b.x} + boxWidth < img.cols && int64_t{b.y} + boxHeight < img.rows;
}

}  // namespace

void ReadBubbleColumn(const cv::Mat& sheetMarks, const std::vector<BubbleSpot>& bubbles,
                      int32_t boxWidth, int32_t boxHeight, int64_t threshold,
                      const ConfidenceBand& band, DigitReading& out) {
  out = DigitReading{};
  int filled = 0;
  const size_t count = std::min(bubbles.size(), out.darkCounts.size());
  for (size_t d = 0; d < count; ++d) {
    const BubbleSpot& b = bubbles[d];
    if (WindowFits(b, boxWidth, boxHeight, sheetMarks)) {
      out.darkCounts[d] = CountInWindow(sheetMarks, b.x, b.y, boxWidth, boxHeight, kMarkValue);
    }
    if (out.darkCounts[d] > threshold) {
      ++filled;
      out.digit = static_cast<int>(d);
      out.filledMask |= 1 << d;
    }
    if (InConfidenceBand(out.darkCounts[d], threshold, band)) out.uncertain = true;
  }
  if (filled == 0) {
    out.mark = DigitMark::kBlank;
    out.digit = -1;
  } else if (filled == 1) {
    out.mark = DigitMark::kDigit;
  } else {
    out.mark = DigitMark::kSeveral;
    out.digit = -1;
    out.uncertain = true;
  }
}

void BoxFilledBubbles(cv::Mat& sheetGray, const std::vector<BubbleSpot>& bubbles, int32_t boxWidth,
                      int32_t boxHeight, int32_t filledMask) {
  if (!IsGray8(sheetGray)) return;
  for (size_t d = 0; d < bubbles.size() && d < kDigitOptions; ++d) {
    if ((filledMask & (1 << d)) == 0) continue;
    const BubbleSpot& b = bubbles[d];
    const cv::Point from(ClampForDrawing(b.x, sheetGray.cols),
                         ClampForDrawing(b.y, sheetGray.rows));
    const cv::Point to(ClampForDrawing(int64_t{b.x} + boxWidth, sheetGray.cols),
                       ClampForDrawing(int64_t{b.y} + boxHeight, sheetGray.rows));
    cv::rectangle(sheetGray, from, to, cv::Scalar(255, 0, 0, 0), 2, cv::LINE_8, 0);
  }
}

}  // namespace internal

bool NumberReading::Uncertain() const {
  for (bool d : digitsUncertain) {
    if (d) return true;
  }
  return false;
}

int64_t NumberFillThreshold(const QuestionList& questions, const NumberColumns& columns) {
  const int64_t threshold = FillThreshold(questions);
  if (threshold > 0 || columns.empty()) return threshold;
  return int64_t{columns.front().boxHeight} * columns.front().boxWidth / 2;
}

int ReadStudentNumber(const cv::Mat& sheetMarks, const NumberColumns& columns, int64_t threshold,
                      const ConfidenceBand& band, NumberReading& out) {
  out.status = NumberStatus::kBlank;
  out.number.clear();
  out.digitsUncertain.clear();
  out.columns.resize(columns.size());
  if (!internal::IsGray8(sheetMarks)) {
    for (DigitReading& c : out.columns) c = DigitReading{};
    return 0;
  }
  size_t lastFilled = 0;  // one past the rightmost column with a mark
  for (size_t i = 0; i < columns.size(); ++i) {
    internal::ReadBubbleColumn(sheetMarks, columns[i].bubbles, columns[i].boxWidth,
                               columns[i].boxHeight, threshold, band, out.columns[i]);
    if (out.columns[i].mark != DigitMark::kBlank) lastFilled = i + 1;
  }
  if (lastFilled == 0) return 1;
  out.status = NumberStatus::kRead;
  for (size_t i = 0; i < lastFilled; ++i) {
    DigitReading& c = out.columns[i];
    if (c.mark == DigitMark::kDigit) {
      out.number += static_cast<char>('0' + c.digit);
      out.digitsUncertain.push_back(c.uncertain);
      continue;
    }
    // Two or more marks, or a blank with a filled column to its right: no digit to give.
    if (c.mark == DigitMark::kBlank) c.uncertain = true;
    out.status = NumberStatus::kInvalid;
    out.number += kUnreadDigit;
    out.digitsUncertain.push_back(true);
  }
  return 1;
}

void DrawNumberMarks(cv::Mat& sheetGray, const NumberColumns& columns, const NumberReading& read) {
  for (size_t i = 0; i < columns.size() && i < read.columns.size(); ++i) {
    internal::BoxFilledBubbles(sheetGray, columns[i].bubbles, columns[i].boxWidth,
                               columns[i].boxHeight, read.columns[i].filledMask);
  }
}

}  // namespace quorvel
