// Reading the student number from the digit columns of a straightened sheet: one filled bubble
// per column gives its digit, judged by the same dark-share rule and fill threshold as the answer
// bubbles, with the same band of doubt around the threshold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/reading_confidence.h"
#include "template/number_columns.h"
#include "template/question_list.h"

namespace quorvel {

// A column's character in the number when it does not give one digit: two or more bubbles
// filled, or none although a column to its right is filled.
inline constexpr char kUnreadDigit = '?';

// What one digit column showed.
enum class DigitMark {
  kBlank,    // no bubble filled
  kDigit,    // exactly one bubble filled
  kSeveral,  // two or more bubbles filled
};

struct DigitReading {
  DigitMark mark = DigitMark::kBlank;
  int digit = -1;          // 0 to 9 for kDigit
  int32_t filledMask = 0;  // bit d set when the bubble of digit d is filled
  bool uncertain = false;  // a bubble lies in the band, two or more are filled, or an inner blank
  std::array<int32_t, kDigitOptions> darkCounts{};  // per digit bubble, 0 when out of the picture
};

// How the number as a whole reads.
enum class NumberStatus {
  kBlank,    // no column filled (or the template has no digit columns): number is ""
  kRead,     // every column up to the last filled one holds one digit
  kInvalid,  // a column with two or more marks, or a blank column left of a filled one
};

// What the digit columns of a sheet read. The caller keeps one per reading run: reading into it
// again reuses its storage, so a frame allocates nothing once the first has been read.
struct NumberReading {
  NumberStatus status = NumberStatus::kBlank;
  // One character per column from the leftmost up to the last filled one (trailing blank columns
  // are dropped): the digit, or kUnreadDigit.
  std::string number;
  std::vector<bool> digitsUncertain;  // per character of number
  std::vector<DigitReading> columns;  // per column of the template, leftmost first

  bool Uncertain() const;  // any character of the number uncertain
};

// The fill threshold of the digit bubbles: FillThreshold of the questions, as for every answer
// bubble; half the first digit window's area (truncated) when no question has a window.
int64_t NumberFillThreshold(const QuestionList& questions, const NumberColumns& columns);

// Counts the 255-pixels of sheetMarks (CV_8UC1, the straightened mark mask) in every digit
// window, skipping windows that do not lie inside the picture with a column and a row to spare
// (as answer bubbles are), and reads the number into `out`: a bubble is filled when its count is
// above `threshold`, and a column is uncertain when one of its bubbles lies in `band` around it.
// Returns 1; 0 when sheetMarks is not an 8-bit gray picture (out is then blank).
int ReadStudentNumber(const cv::Mat& sheetMarks, const NumberColumns& columns, int64_t threshold,
                      const ConfidenceBand& band, NumberReading& out);

// Boxes every filled digit bubble on sheetGray (CV_8UC1), as grading boxes filled answers.
void DrawNumberMarks(cv::Mat& sheetGray, const NumberColumns& columns, const NumberReading& read);

}  // namespace quorvel
