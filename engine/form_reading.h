// Reading which version of the exam a sheet is (its form) from the template's form block: read as
// one digit of the student number is, by the same fill threshold and band of doubt. A sheet whose
// form is not plainly one bubble is never scored with a guessed key: it waits for a look.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "template/form_block.h"
#include "template/question_list.h"

namespace quorvel {

struct ConfidenceBand;

// What the form block showed.
enum class FormMark {
  kBlank,    // no bubble filled
  kForm,     // exactly one bubble filled
  kSeveral,  // two or more bubbles filled
};

struct FormReading {
  FormMark mark = FormMark::kBlank;
  int form = -1;           // 0 = A, for kForm; -1 otherwise
  bool uncertain = false;  // a bubble lies in the band, or two or more are filled
  int32_t filledMask = 0;  // bit f set when the bubble of form f is filled
  std::array<int32_t, kMaxForms> darkCounts{};  // per form bubble, 0 when out of the picture
};

// The fill threshold of the form bubbles: FillThreshold of the questions, as for every answer
// bubble; half the form window's area (truncated) when no question has a window.
int64_t FormFillThreshold(const QuestionList& questions, const FormBlock& block);

// Counts the 255-pixels of sheetMarks (CV_8UC1, the straightened mark mask) in every form window,
// skipping windows that do not lie inside the picture with a column and a row to spare, and reads
// the form into `out`: a bubble is filled when its count is above `threshold`, and the reading is
// uncertain when one of the bubbles lies in `band` around it. Returns 1; 0 when sheetMarks is not
// an 8-bit gray picture (out is then blank).
int ReadSheetForm(const cv::Mat& sheetMarks, const FormBlock& block, int64_t threshold,
                  const ConfidenceBand& band, FormReading& out);

// Whether the sheet's form needs the teacher's look: true unless exactly one bubble is filled and
// none lies in the band.
bool FormNeedsLook(const FormReading& reading);

// The form as the grader's line and the review picture show it: the letter ("B"), followed by
// "?" when a bubble lies in the band; "-" when no form is filled in, "?" for two or more.
std::string FormText(const FormReading& reading);

// Boxes every filled form bubble on sheetGray (CV_8UC1), as grading boxes filled answers.
void DrawFormMarks(cv::Mat& sheetGray, const FormBlock& block, const FormReading& reading);

}  // namespace quorvel
