// Small pictures written as text for the engine's tests: '.' is 0, '#' is 255, a digit d is d.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/label_components.h"

namespace quorvel::test {

// A CV_8UC1 picture from rows of text: '.' 0, '#' 255, any other character its code.
cv::Mat Picture(const std::vector<std::string>& rows);

// The label map as rows of text: '.' for 0, the digit for 1..9, letters from 'a' on after that.
std::vector<std::string> LabelText(const LabelMap& map);

// A CV_8UC1 view into a larger image, so that its row step exceeds its width; the pixels around
// the view hold `frame`.
cv::Mat StridedCopy(const cv::Mat& img, uchar frame = 0);

}  // namespace quorvel::test
