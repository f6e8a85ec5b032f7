// Drawn answer sheets and camera views of them, for the engine's tests, benchmarks and the batch
// grader's tests: a straightened sheet with its thick frame along the border and bubbles at known
// places, and the frame a camera would deliver when looking at it through a known perspective.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "template/frame_size.h"
#include "template/orientation_mark.h"
#include "template/question_list.h"

namespace quorvel::synthetic {

// Questions laid out in `columns` blocks of rows on a straightened sheet of `sheet` size, each
// with `optionCount` bubbles: 8 x 8 windows (fill threshold 32) centred on 10 x 10 dots.
// Keys and points are left empty.
QuestionList MakeQuestions(int questionCount, int optionCount, int columns,
                           cv::Size sheet = {kFrameWidth, kFrameHeight});

// The straightened sheet (CV_8UC1, white): a 4-pixel black frame along the border, thin enough for
// the detector to mark it across its whole width, a pale ring around every bubble (too faint to
// count as a mark) and a black dot in every bubble whose bit is set in filled[question] (missing
// entries: nothing filled).
cv::Mat DrawSheet(const QuestionList& questions, const std::vector<uint32_t>& filled,
                  cv::Size sheet = {kFrameWidth, kFrameHeight});

// Prints an orientation mark on a drawn sheet: a solid black block inside the frame near its
// top-left corner, clear of the frame and of the bubbles MakeQuestions lays out. Returns the
// template's window on it, whose 180-degree place near the bottom-right corner stays white.
OrientationMark DrawOrientationMark(cv::Mat& sheet);

// Where the sheet's corners (top-left, top-right, bottom-right, bottom-left) appear in the
// camera's view after its 180-degree turn: a plain tilted quadrilateral well inside the frame.
std::array<cv::Point2f, 4> DefaultQuad();

// The sheet seen through the perspective that puts its corners at quad, on a background of the
// given gray level, as the engine sees it after turning the frame (CV_8UC1 of `frame` size).
cv::Mat ViewSheet(const cv::Mat& sheet, const std::array<cv::Point2f, 4>& quad,
                  uchar background = 150, cv::Size frame = {kFrameWidth, kFrameHeight});

// The BGR camera frame that shows `view` after the engine's 180-degree turn.
cv::Mat AsCameraFrame(const cv::Mat& view);

}  // namespace quorvel::synthetic
