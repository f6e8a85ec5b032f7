// Drawn answer sheets and camera views of them, for the engine's tests, benchmarks and the batch
// grader's tests: a straightened sheet with its thick frame along the border and bubbles at known
// places, and the frame a camera would deliver when looking at it through a known perspective.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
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

// An orientation mark's window in the top-right corner of a 640 x 480 drawn sheet, clear of the
// frame and of the bubbles of MakeQuestions both there and at its 180-degree place: 8 x 8 like
// the bubbles' windows.
OrientationMark MakeOrientationMark();

// Draws the mark into a straightened sheet as a filled bubble: a 10 x 10 black dot centred on
// its window.
void DrawOrientationMark(cv::Mat& sheet, const OrientationMark& mark);

// Where the sheet's corners (top-left, top-right, bottom-right, bottom-left) appear in the
// camera's view after its 180-degree turn: a plain tilted quadrilateral well inside the frame.
std::array<cv::Point2f, 4> DefaultQuad();

// The sheet seen through the perspective that puts its corners at quad, on a background of the
// given gray level, as the engine sees it after turning the frame (CV_8UC1 of `frame` size).
cv::Mat ViewSheet(const cv::Mat& sheet, const std::array<cv::Point2f, 4>& quad,
                  uchar background = 150, cv::Size frame = {kFrameWidth, kFrameHeight});

// The sheet as a camera sees paper that is not flat, as the engine sees it after turning the
// frame: `sheetAt` gives the sheet point that a picture point shows. Each picture pixel averages
// 3 x 3 points over its area, as a sensor's pixel collects the light falling on it, and the optics
// blur every edge a little (Gaussian, sigma 0.6).
cv::Mat ViewCurvedSheet(const cv::Mat& sheet,
                        const std::function<cv::Point2d(cv::Point2d)>& sheetAt,
                        uchar background = 150, cv::Size frame = {kFrameWidth, kFrameHeight});

// The BGR camera frame that shows `view` after the engine's 180-degree turn.
cv::Mat AsCameraFrame(const cv::Mat& view);

// Whether a pass's preview picture (CV_8UC1) shows `status`: every pixel of the text, drawn
// alone where and as the pass draws it, is white in the picture.
bool ShowsStatus(const cv::Mat& preview, const std::string& status);

}  // namespace quorvel::synthetic
