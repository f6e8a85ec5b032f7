#include "results/picture/sheet_picture.h"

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
    cv::cvtColor(sheet, gray, sheet.channels() == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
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
