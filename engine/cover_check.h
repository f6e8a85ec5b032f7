// Whether something lies over a straightened sheet: a hand, a pen, another sheet of paper. Such a
// sheet still shows its square, and every bubble under the cover reads as empty; the check
// compares the sheet with the template picture (the blank sheet as the straightened picture
// shows it) outside the windows that a student marks, after evening out the lighting of both.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel {

// The template picture prepared for the check, made once per template.
struct CoverReference {
  cv::Mat normalized;  // CV_32F, reduced: the template over its local mean (0 where skipped)
  cv::Mat weight;      // CV_32F, reduced: 1 where compared, 0 in and around the skipped windows
  cv::Mat weightMean;  // CV_32F, reduced: the local mean of weight
  // The blank paper between a question's bubbles and the next question's below them, bubble by
  // bubble, at full size: gapRows[r] .. gapRows[r + 1] - 1 index one pair of questions in gaps.
  std::vector<cv::Rect> gaps;
  std::vector<size_t> gapRows;
  // The template picture in gray at the sheet's size, for aligning a bent sheet with it.
  cv::Mat sheet;
  bool empty() const { return normalized.empty(); }
};

// Scratch of the check, reused sheet after sheet (one per thread).
struct CoverWork {
  cv::Mat reduced8;
  cv::Mat reduced;
  cv::Mat weighted;
  cv::Mat localMean;
  cv::Mat normalized;
  cv::Mat darker;                // CV_8UC1: cells darker than the template's
  cv::Mat darkerCore;            // darker, eroded by a cell
  std::vector<double> gapMeans;  // the mean of each gap between rows of bubbles
};

// Prepares `reference` from the template picture (8-bit gray or BGR, any size: it is scaled to
// `sheetSize`), leaving out every bubble window of `questions`, the digit windows of the student
// number and the orientation mark, each with a margin for grading's drawn boxes and for the small
// shift of a straightened sheet. An empty or non-8-bit picture leaves the reference empty and
// returns false.
bool PrepareCoverReference(const cv::Mat& templatePicture, const QuestionList& questions,
                           const TemplateExtras& extras, cv::Size sheetSize,
                           CoverReference& reference);

// Whether the straightened sheet (CV_8UC1 of `sheetSize`) is covered: a sizeable part of it,
// outside the skipped windows, differs from the template picture once the lighting of both is
// evened out. A pen stroke or a filled bubble does not count; a hand, a pen lying on the sheet or
// a sheet of paper over part of it does. False with an empty reference or a sheet of another size.
bool SheetCovered(const cv::Mat& sheetGray, const CoverReference& reference, CoverWork& work);

// What SheetCovered weighs: the number of 4 x 4 cells where the sheet differs from the template
// (SheetCovered says covered from 40 on). 0 when SheetCovered cannot compare.
int CoverDifferingCells(const cv::Mat& sheetGray, const CoverReference& reference, CoverWork& work);

}  // namespace quorvel
