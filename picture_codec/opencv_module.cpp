// The OpenCV module: other picture formats through OpenCV's image codecs (see opencv_module_api.h).
#include <climits>
#include <cstdio>

#include <opencv2/imgcodecs.hpp>

#include "picture_codec/opencv_module_api.h"

extern "C" __attribute__((visibility("default"))) bool quorvel_opencv_decode_v1(
    const unsigned char* bytes, size_t size, bool gray, cv::Mat* picture, char* error,
    size_t errorSize) {
  if (errorSize > 0) error[0] = '\0';
  if (size > static_cast<size_t>(INT_MAX)) return false;
  try {
    const cv::Mat input(1, static_cast<int>(size), CV_8UC1, const_cast<unsigned char*>(bytes));
    *picture = cv::imdecode(input, gray ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    if (errorSize > 0) std::snprintf(error, errorSize, "%s", e.what());
    return false;
  }
  return !picture->empty();
}

// Makes sure the function has the type the program calls it through.
[[maybe_unused]] static const QuorvelOpenCVDecode kChecked = quorvel_opencv_decode_v1;
