// Whether each question's windows lie on its printed boxes, on a sheet straightened along bent
// sides and aligned with the blank sheet's picture. A crease the alignment could not follow
// leaves the windows of a whole region beside their boxes: they then read as empty, with dark
// shares far from the fill threshold, and the reading would look sure though it is wrong. The
// boxes as printed (with the question's number) are looked for near the windows; a question
// whose boxes are not found under its windows is not trusted.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "template/question_list.h"

namespace quorvel {

// Scratch of the check, kept by the work set.
struct WindowCheckWork {
  cv::Mat sheetSmooth, referenceSmooth, scores;
};

// Where one question's printed boxes were found against its windows.
struct WindowPlace {
  bool checked = false;      // the question's boxes show print in the reference and lie inside both
  bool besideBoxes = false;  // checked: the boxes were found beside the windows
  // false: the boxes lie beside the windows, and so do those of a question next to it in the
  // list (a stretch of the sheet lies off its windows).
  bool onBoxes = true;
  cv::Point2f offset;  // checked: where the boxes lie from the windows (sheet pixels)
  float score = 0.0f;  // checked: how well the boxes matched there (normalised correlation)
};

// For every question of `questions` (windows on `sheetGray`, the straightened sheet, CV_8UC1),
// looks for its boxes as `reference` (the blank sheet's picture at the same size) shows them
// `windowShift` pixels from the windows (the shift the windows were moved by for a turned
// sheet). `places` gets one entry per question. False (places empty) when the pictures do not
// fit.
bool CheckWindowPlaces(const cv::Mat& sheetGray, const cv::Mat& reference,
                       const QuestionList& questions, cv::Point windowShift, WindowCheckWork& work,
                       std::vector<WindowPlace>& places);

}  // namespace quorvel
