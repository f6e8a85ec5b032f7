#include "engine/form_reading.h"

#include <algorithm>

#include "engine/bubble_grading.h"
#include "engine/internal/bubble_column.h"
#include "engine/internal/pixel_helpers.h"
#include "engine/reading_confidence.h"

namespace quorvel {

int64_t FormFillThreshold(const QuestionList& questions, const FormBlock& block) {
  const int64_t threshold = FillThreshold(questions);
  if (threshold > 0) return threshold;
  return int64_t{block.boxHeight} * block.boxWidth / 2;
}

int ReadSheetForm(const cv::Mat& sheetMarks, const FormBlock& block, int64_t threshold,
                  const ConfidenceBand& band, FormReading& out) {
  out = FormReading{};
  if (!internal::IsGray8(sheetMarks)) return 0;
  DigitReading column;
  internal::ReadBubbleColumn(sheetMarks, block.bubbles, block.boxWidth, block.boxHeight, threshold,
                             band, column);
  out.filledMask = column.filledMask;
  out.uncertain = column.uncertain;
  std::copy_n(column.darkCounts.begin(), out.darkCounts.size(), out.darkCounts.begin());
  switch (column.mark) {
    case DigitMark::kBlank:
      out.mark = FormMark::kBlank;
      break;
    case DigitMark::kDigit:
      out.mark = FormMark::kForm;
      out.form = column.digit;
      break;
    case DigitMark::kSeveral:
      out.mark = FormMark::kSeveral;
      break;
  }
  return 1;
}

bool FormNeedsLook(const FormReading& reading) {
  return reading.mark != FormMark::kForm || reading.uncertain;
}

std::string FormText(const FormReading& reading) {
  switch (reading.mark) {
    case FormMark::kForm:
      return std::string(1, FormLetter(reading.form)) + (reading.uncertain ? "?" : "");
    case FormMark::kSeveral:
      return "?";
    case FormMark::kBlank:
      break;
  }
  return "-";
}

void DrawFormMarks(cv::Mat& sheetGray, const FormBlock& block, const FormReading& reading) {
  internal::BoxFilledBubbles(sheetGray, block.bubbles, block.boxWidth, block.boxHeight,
                             reading.filledMask);
}

}  // namespace quorvel
