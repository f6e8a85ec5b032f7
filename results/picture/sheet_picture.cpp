#include "results/picture/sheet_picture.h"

#include <vector>

#include <opencv2/imgproc.hpp>

#include "picture_codec/png_encode.h"

namespace quorvel::results {

namespace {

constexpr int kLevelStep = 256 / kPictureGrayLevels;
// Run-length matching suits a picture of few levels: on a straightened camera picture with its
// noise it gave a file as small as the best general compression (15.4 KB against 15.9 KB at level
// 9) in a fifteenth of the time (2.3 ms against 36 ms); on a clean one 8 % larger.
constexpr int kPngCompression = 9;

}  // namespace

bool EncodeSheetPicture(const cv::Mat& sheet, std::vector<unsigned char>& png, std::string* error) {
  cv::Mat gray;
  if (sheet.empty() || sheet.depth() != CV_8U ||
      (sheet.channels() != 1 && sheet.channels() != 3 && sheet.channels() != 4)) {
    if (error) *error = "the sheet's picture is not an 8-bit gray or colour picture";
    return false;
  }
  if (sheet.channels() == 1) {
    gray = sheet.clone();
  } else {
    cv::Mat bgr;
    if (sheet.channels() == 4) {
      cv::cvtColor(sheet, bgr, cv::COLOR_BGRA2BGR);
    } else {
      bgr = sheet.clone();
    }
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    // A review picture's colours say how the sheet was read: they are kept, each channel in the
    // same levels. A colour picture with gray pixels only is stored gray.
    std::vector<cv::Mat> channels;
    cv::split(bgr, channels);
    if (cv::countNonZero(channels[0] != channels[1]) != 0 ||
        cv::countNonZero(channels[1] != channels[2]) != 0) {
      gray = bgr;
    }
  }
  // The levels spread over the whole range, so that white stays white and black black.
  cv::Mat lut(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) {
    const int level = v / kLevelStep;
    lut.at<uchar>(v) = cv::saturate_cast<uchar>(level * 255 / (kPictureGrayLevels - 1));
  }
  cv::LUT(gray, lut, gray);
  picture::PngOptions options;
  options.level = kPngCompression;
  options.runLengths = true;
  std::string why;
  if (picture::EncodePng(gray, options, png, why)) return true;
  if (error) *error = "the sheet's picture could not be encoded as PNG";
  return false;
}

}  // namespace quorvel::results
