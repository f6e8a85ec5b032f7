// The picture a sheet's record keeps: the straightened sheet (the review picture, in colour) as a
// compact PNG, for the programs that grade (the results book itself stores bytes and needs no
// OpenCV).
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel::results {

// Gray levels kept in the picture: enough to show the marks and the handwriting, few enough to
// make the camera's noise compress well.
inline constexpr int kPictureGrayLevels = 16;

// Encodes `sheet` (8-bit gray, BGR or BGRA) as a PNG of kPictureGrayLevels levels per channel:
// gray when every pixel is gray, else BGR (a review picture, whose colours must stay). False with
// a message when it is not such a picture or cannot be encoded.
bool EncodeSheetPicture(const cv::Mat& sheet, std::vector<unsigned char>& png, std::string* error);

}  // namespace quorvel::results
