// Reading the filled bubbles of a straightened sheet and scoring them against the answer key.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

#include "template/question_list.h"

namespace quorvel {

// Dark pixels a bubble needs, more than this, to count as filled: half the window area
// (boxHeight * boxWidth / 2, truncated) of the first question, whatever its options. A first
// window of area 0 or below gives way to the next question with a positive area; 0 when no
// question has one.
int64_t FillThreshold(const QuestionList& list);

// Adds to every bubble's darkCount the 255-pixels of sheetMarks (CV_8UC1) in its window, skipping
// windows that do not lie wholly inside the picture with room to spare (x < 0, y < 0,
// x + boxWidth >= W, y + boxHeight >= H, boxHeight <= 0), and sets every question's markedMask
// from the counts against FillThreshold. Returns 1.
int SampleBubbles(const cv::Mat& sheetMarks, QuestionList& list);

// Points one question earns for the marked options against its key: fullScore when they equal a
// non-empty key, partialScore when they are a non-empty proper part of it, else 0.
float ScoreQuestion(const QuestionItem& item);

// Samples the bubbles, scores every question, boxes every bubble read as filled and strikes
// through every key bubble on sheetGray (CV_8UC1). Returns the sheet's total (float sum in list
// order).
float GradeSheet(const cv::Mat& sheetMarks, cv::Mat& sheetGray, QuestionList list);

// As GradeSheet, but the graded list (counts, marks and points) is handed back in `list`.
float GradeSheetInPlace(const cv::Mat& sheetMarks, cv::Mat& sheetGray, QuestionList& list);

}  // namespace quorvel
