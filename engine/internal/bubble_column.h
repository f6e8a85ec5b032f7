// One column of bubbles of which at most one is to be filled (a digit of the student number, the
// form of the exam): counted, judged against the fill threshold and its band of doubt, and boxed
// on the sheet. Internal to the engine.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "template/question_list.h"

namespace quorvel::internal {

// Counts the 255-pixels of sheetMarks in each boxWidth x boxHeight window of `bubbles` (at most
// kDigitOptions; windows not inside the picture with a column and a row to spare count 0) and
// fills `out`: the bubbles above `threshold`, one (kDigit, its index in `digit`), none or several,
// uncertain when a count lies in `band` or several are filled.
void ReadBubbleColumn(const cv::Mat& sheetMarks, const std::vector<BubbleSpot>& bubbles,
                      int32_t boxWidth, int32_t boxHeight, int64_t threshold,
                      const ConfidenceBand& band, DigitReading& out);

// Boxes, on sheetGray (CV_8UC1), the window of every bubble whose bit is set in filledMask.
void BoxFilledBubbles(cv::Mat& sheetGray, const std::vector<BubbleSpot>& bubbles, int32_t boxWidth,
                      int32_t boxHeight, int32_t filledMask);

}  // namespace quorvel::internal
